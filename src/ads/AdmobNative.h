// Starts the AdMob plugin and handles its four event streams.
#pragma once
#include <string>

#include "platform/core/behaviour.h"
#include "platform/standins/admob.h"

class AdmobNative : public platform::Behaviour {
  TORVANE_TYPE(AdmobNative)
 public:
  platform::AdMob* ad = nullptr;
  std::string appID;
  std::string bannerID;
  std::string interstitialID;
  std::string videoID;
  std::string nativeBannerID;

  void start() override;
  void initAdmob();

  // The handlers use only the keys, the plugin and objects found by name, never this copy: the
  // plugin keeps them after the copy that registered them is gone.
  static void onBannerEvent(const std::string& eventName, const std::string& msg);
  static void onInterstitialEvent(const std::string& eventName, const std::string& msg);
  static void onRewardedVideoEvent(const std::string& eventName, const std::string& msg);
  static void onNativeBannerEvent(const std::string& eventName, const std::string& msg);
};
