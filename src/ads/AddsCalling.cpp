// The ad facade: interstitial and rewarded chains with their fallbacks, store pages and banners.
#include "ads/AddsCalling.h"

#include "ads/AdObjects.h"
#include "analytics/GoogleAnalytics.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/admob.h"
#include "shared/AddIds.h"
#include "shared/SettingsKeys.h"

namespace {

// Serves ad, banner and store-page requests as static calls that keep no state here: each decision
// comes from keys in the settings store and from what the mediation service has loaded. The two
// show chains try mediation first, then the in-house panel, and report through record().
// Operations that look the engine up with current_or_null() do nothing, and record nothing, when
// there is none. The "banner" key links the banner calls: Remove_Banner() zeroes it, and
// Top_Banner() then answers "off" until a style is written again.
void record(platform::Engine& e, const char* op, const char* result) {
  e.events().record("ads facade", {{"op", op}, {"result", result}});
}

void log_screen(const std::string& title) {
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen(title);
}

// Activates a panel that already exists and builds none. True means the panel was found, so
// callers can report "none" when it is missing.
bool show_in_house_ad(platform::Engine& e) {
  platform::SceneObject* panel = ads::in_house_panel(e);
  if (panel) panel->set_active(true);
  return panel != nullptr;
}

}  // namespace

// Needs a running engine, because it uses current() and not current_or_null(); Show_Rating()
// checks for one before calling.
std::string AddsCalling::StorePageLink() {
  platform::Engine& e = platform::Engine::current();
  const platform::Settings& s = e.service<platform::Settings>();
  const bool amazon = e.store().get_int(SettingsKeys::AmazonAds) == 1;
  // A configured "app.identifier" wins in both flavours; the AddIds package only fills the gap.
  // With "AmazonAds" at 0 and the identifier "com.example.app", the result is the details setting
  // followed by "?id=com.example.app".
  std::string id = s.get_string("app.identifier", amazon ? AddIds::APackage() : AddIds::Package());
  if (amazon) return s.get_string("store.amazon_app_link") + id;
  return s.get_string("store.google_play_details") + "?id=" + id;
}

void AddsCalling::Show_Ads() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  platform::SettingsStore& store = e->store();
  // Any non-zero "AmazonAds" turns this off, while "Show_Ads" must be exactly 1, the value
  // Adds::awake() writes at launch. An "off" exit is not logged as a failed ad.
  if (store.get_int(SettingsKeys::AmazonAds) != 0 || store.get_int(SettingsKeys::Show_Ads) != 1)
    return record(*e, "Show_Ads", "off");
  auto& mediation = e->service<platform::AdMediation>();
  if (mediation.is_interstitial_loaded()) {
    mediation.show_interstitial();
    return record(*e, "Show_Ads", "interstitial");
  }
  const char* result = "none";
  // The in-house panel is touched only when neither mediation ad is loaded, so at most one ad is
  // shown per call.
  if (mediation.is_rewarded_loaded()) {
    mediation.show_rewarded();
    result = "rewarded";
  } else if (show_in_house_ad(*e)) {
    result = "in-house";
  }
  // Every miss of the interstitial is reported, even when a fallback was shown.
  log_screen("Ads_Failed");
  record(*e, "Show_Ads", result);
}

// The same chain as Show_Ads() with the two mediation ads swapped. The "Show_Ads" key is not
// consulted here, only "AmazonAds".
void AddsCalling::Show_Rewarded_Ads() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  if (e->store().get_int(SettingsKeys::AmazonAds) != 0) return record(*e, "Show_Rewarded_Ads", "off");
  auto& mediation = e->service<platform::AdMediation>();
  if (mediation.is_rewarded_loaded()) {
    mediation.show_rewarded();
    return record(*e, "Show_Rewarded_Ads", "rewarded");
  }
  const char* result = "none";
  if (mediation.is_interstitial_loaded()) {
    mediation.show_interstitial();
    result = "interstitial";
  } else if (show_in_house_ad(*e)) {
    result = "in-house";
  }
  log_screen("Rewarded_Failed");
  record(*e, "Show_Rewarded_Ads", result);
}

void AddsCalling::Show_Rating() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  e->device().open_url(StorePageLink());
  log_screen("RU");
  record(*e, "Show_Rating", "opened");
}

void AddsCalling::More_Games() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  // This path leaves two events, "Show_Rating" with "opened" and then "More_Games" with "rating",
  // because Show_Rating() records its own.
  if (e->store().get_int(SettingsKeys::AmazonAds) == 1) {
    Show_Rating();
    return record(*e, "More_Games", "rating");
  }
  e->device().open_url(AddIds::MoreGamesURL());
  record(*e, "More_Games", "opened");
}

void AddsCalling::Top_Banner() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  if (e->store().get_int(SettingsKeys::banner) == 0) return record(*e, "Top_Banner", "off");
  // Child 0 is the right view for either style once DOYU::update() has dropped the other one.
  platform::SceneObject* view = ads::holder_child(*e, 0);
  if (view) view->set_active(true);
  record(*e, "Top_Banner", view ? "shown" : "no holder");
}

void AddsCalling::Pannels_Banner() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  if (e->store().get_int(SettingsKeys::POP) != 1) return record(*e, "Pannels_Banner", "off");
  platform::AdMob::instance().show_banner_relative("", 290, 240, platform::AdPosition::MiddleLeft, 0, "defaultBanner");
  record(*e, "Pannels_Banner", "requested");
}

void AddsCalling::Remove_Banner() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  // Clearing the key also keeps HideBanner1 from rebuilding the holder when its screen closes.
  e->store().set_int(SettingsKeys::banner, 0);
  // The plugin's banner is removed only in the Amazon flavour; the holder's own view is hidden in
  // both.
  if (e->store().get_int(SettingsKeys::AmazonAds) == 1) platform::AdMob::instance().remove_banner("defaultBanner");
  if (platform::SceneObject* view = ads::holder_child(*e, 0)) view->set_active(false);
  record(*e, "Remove_Banner", "removed");
}

void AddsCalling::Open_PrivacyPolicy() {
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return;
  // The main menu's own privacy button carries the real address; this one has none.
  e->device().open_url("");
  record(*e, "Open_PrivacyPolicy", "opened");
}

void AddsCalling::Amazon_Show_Ads() {
  if (platform::Engine* e = platform::Engine::current_or_null()) record(*e, "Amazon_Show_Ads", "none");
}
