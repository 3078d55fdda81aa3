// Hides its object before its first frame, until something switches it on again.
#pragma once
#include "platform/core/behaviour.h"

class disable_em : public platform::Behaviour {
  TORVANE_TYPE(disable_em)
 public:
  void start() override;
};
