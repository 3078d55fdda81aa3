// Once per launch, when no banner style is configured, shows the holder's no-banner view as soon
// as the holder exists. (No key is read, whatever the name says.)
#pragma once
#include "platform/core/behaviour.h"

class GoAwayAtEscapeKey : public platform::Behaviour {
  TORVANE_TYPE(GoAwayAtEscapeKey)
 public:
  void update() override;
};
