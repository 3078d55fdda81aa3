// Hides the banner view while its screen is shown and shows it again when the screen closes.
#pragma once
#include "platform/core/behaviour.h"

class HideBanner : public platform::Behaviour {
  TORVANE_TYPE(HideBanner)
 public:
  void on_enable() override;
  void on_disable() override;
  void RemoveBanner();
  void ShowBanner();
};
