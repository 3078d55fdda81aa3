// A native-ad panel: brings the in-house slots (or, in family mode, the AdMob panel banner) with
// it, and asks for an interstitial when it closes.
#pragma once
#include "platform/core/behaviour.h"

class NativeAdsController : public platform::Behaviour {
  TORVANE_TYPE(NativeAdsController)
 public:
  void on_enable() override;
  void on_disable() override;
  void NextScene();
};
