// Shows its object for 3.5 seconds of game time each time it is switched on.
#pragma once
#include "platform/core/behaviour.h"

class Active_false_Self : public platform::Behaviour {
  TORVANE_TYPE(Active_false_Self)
 public:
  void FalseObj();

  void on_enable() override;
};
