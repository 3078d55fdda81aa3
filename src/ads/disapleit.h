// Once per launch, when no banner style is configured: puts the banner holder behind the screen
// for a second, then in front again and closes the panel three levels up.
#pragma once
#include "platform/core/behaviour.h"

class disapleit : public platform::Behaviour {
  TORVANE_TYPE(disapleit)
 public:
  void start() override;
  void disable();
};
