// Makes an ad slot's rectangle fill exactly the area its anchors give it inside its parent.
#pragma once
#include "platform/core/behaviour.h"

class LevelAdSet : public platform::Behaviour {
  TORVANE_TYPE(LevelAdSet)
 public:
  void start() override;
};
