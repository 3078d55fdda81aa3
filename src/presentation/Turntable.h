// Turns its object slowly about the vertical, as a display stand does (the character on show).
#pragma once
#include "platform/core/behaviour.h"

class Turntable : public platform::Behaviour {
  TORVANE_TYPE(Turntable)
 public:
  float degreesPerSecond = 25;  // positive turns to the right, seen from above

  void update() override;
};
