// An in-house ad slot: leaves in family mode, and shows its third child on the slots that have one.
#pragma once
#include "platform/core/behaviour.h"

class DOYU1 : public platform::Behaviour {
  TORVANE_TYPE(DOYU1)
 public:
  void start() override;
};
