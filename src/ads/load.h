// One live `load` at a time; five seconds after it starts it rebuilds the banner holder if a
// screen hid it, and removes the object it came with.
#pragma once
#include "platform/core/behaviour.h"

class load : public platform::Behaviour {
  TORVANE_TYPE(load)
 public:
  static load* instance;

  void start() override;
  void on_destroy() override;
  void NOW();
};
