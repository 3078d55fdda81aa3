// Keeps the banner view shown outside the first scene while no screen hides it.
#pragma once
#include <cstdint>

#include "platform/core/behaviour.h"

class VeloraAdsHelper : public platform::Behaviour {
  TORVANE_TYPE(VeloraAdsHelper)
 public:
  void update() override;

 private:
  // The two banner keys as last read (-1: not read since the store last changed).
  uint64_t generation_ = 0;
  int banner_ = -1, hidden_ = -1;
};
