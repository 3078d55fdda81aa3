// Keeps the banner view shown outside the first scene while no screen hides it.
#pragma once
#include "platform/core/behaviour.h"

class VeloraAdsHelper : public platform::Behaviour {
  TORVANE_TYPE(VeloraAdsHelper)
 public:
  void update() override;
};
