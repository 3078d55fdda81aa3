// AdMob events: a loaded interstitial is shown at once; an Amazon banner failure falls back to
// the in-house banner; everything else is logged.
#include "ads/AdmobNative.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Connects the AdMob plugin to the game. start() runs initAdmob(), which registers four static
// handlers and then initializes the plugin; from there on, work happens only when the plugin
// raises an event. The handlers reach the engine and the plugin through static accessors, and the
// banner handler reads the settings store to decide whether to fall back.
void AdmobNative::reflect(platform::TypeBuilder<AdmobNative>& t) {
  t.field("appID", &AdmobNative::appID);
  t.field("bannerID", &AdmobNative::bannerID);
  t.field("interstitialID", &AdmobNative::interstitialID);
  t.field("videoID", &AdmobNative::videoID);
  t.field("nativeBannerID", &AdmobNative::nativeBannerID);
  t.op("initAdmob", &AdmobNative::initAdmob);
}
TORVANE_REGISTER(AdmobNative)

void AdmobNative::start() {
  initAdmob();
}

void AdmobNative::initAdmob() {
  // Values given to these four fields through reflection are dropped here; appID is left as it
  // was.
  bannerID.clear();
  interstitialID.clear();
  videoID.clear();
  nativeBannerID.clear();
  platform::AdProperties properties;
  ad = &engine().service<platform::AdMob>();
  // Never removed: every further copy adds one more handling of each event.
  ad->add_handler(platform::AdStream::Banner, &AdmobNative::onBannerEvent);
  ad->add_handler(platform::AdStream::Interstitial, &AdmobNative::onInterstitialEvent);
  ad->add_handler(platform::AdStream::RewardedVideo, &AdmobNative::onRewardedVideoEvent);
  ad->add_handler(platform::AdStream::NativeBanner, &AdmobNative::onNativeBannerEvent);
  // Comes after the registrations so that an event raised during initialization already finds its
  // handler.
  ad->initialize(properties);
}

void AdmobNative::onInterstitialEvent(const std::string& eventName, const std::string& msg) {
  platform::Engine& e = platform::Engine::current();
  e.log().info("handler onAdmobEvent---" + eventName + "   " + msg);
  if (eventName == "onAdLoaded") platform::AdMob::instance().show_interstitial();
}

void AdmobNative::onBannerEvent(const std::string& eventName, const std::string& msg) {
  platform::Engine& e = platform::Engine::current();
  e.log().info("handler onAdmobBannerEvent---" + eventName + "   " + msg);
  if (eventName != "onAdFailedToLoad") return;
  // Both conditions must hold: a banner style is still set and the flavour is Amazon. After
  // AddsCalling::Remove_Banner() has put "banner" at 0, a late load failure does not bring the
  // view back.
  if (e.store().get_int(SettingsKeys::banner) == 0 || e.store().get_int(SettingsKeys::AmazonAds) != 1) return;
  // The same name that AddsCalling::Pannels_Banner() requests, so the failed plugin banner goes
  // before the holder's view takes over.
  platform::AdMob::instance().remove_banner("defaultBanner");
  if (platform::SceneObject* view = ads::holder_child(e, 0)) view->set_active(true);
}

void AdmobNative::onRewardedVideoEvent(const std::string& eventName, const std::string& msg) {
  platform::Engine::current().log().info("handler onRewardedVideoEvent---" + eventName + "  rewarded: " + msg);
}

void AdmobNative::onNativeBannerEvent(const std::string& eventName, const std::string& msg) {
  platform::Engine::current().log().info("handler onAdmobNativeBannerEvent---" + eventName + "   " + msg);
}
