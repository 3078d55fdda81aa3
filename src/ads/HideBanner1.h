// Removes the banner holder while its screen is shown and builds a fresh one when it closes; on
// the panel named "1" the fresh holder comes back on the first frame, once per opening.
#pragma once
#include "platform/core/behaviour.h"

class HideBanner1 : public platform::Behaviour {
  TORVANE_TYPE(HideBanner1)
 public:
  void on_enable() override;
  void update() override;
  void on_disable() override;
};
