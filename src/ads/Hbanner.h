// Marks the screen it is created on as one that keeps the banner hidden.
#pragma once
#include "platform/core/behaviour.h"

class Hbanner : public platform::Behaviour {
  TORVANE_TYPE(Hbanner)
 public:
  void awake() override;
};
