// When its screen closes, switches the running game to the neutral (family) build: no in-house
// ads, no banner, and no rate-us popup ever again.
#pragma once
#include "platform/core/behaviour.h"

class NutralBuild : public platform::Behaviour {
  TORVANE_TYPE(NutralBuild)
 public:
  void on_disable() override;
};
