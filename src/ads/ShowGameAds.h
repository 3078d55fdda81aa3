// Test panel of the network ads: interstitial, rewarded, Amazon, and the native-ad scene.
#pragma once
#include "platform/core/behaviour.h"

class ShowGameAds : public platform::Behaviour {
  TORVANE_TYPE(ShowGameAds)
 public:
  void on_gui() override;
  // Shared with the other test panel: loads "NativeAdScene" and reports the screen it was pressed on.
  static void LoadNativeScene(platform::Engine& e);
};
