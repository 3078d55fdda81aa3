// Test panel of the AdMob and Amazon ads, and the native-ad scene.
#pragma once
#include "platform/core/behaviour.h"

class ShowIndieAds : public platform::Behaviour {
  TORVANE_TYPE(ShowIndieAds)
 public:
  void on_gui() override;
};
