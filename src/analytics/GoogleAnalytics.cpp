// The usage-report sender every screen, the ad facade and the popups report through.
#include "analytics/GoogleAnalytics.h"

#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/AddIds.h"
#include "shared/SettingsKeys.h"

// One sender is reachable through this pointer, claimed in awake and released in on_destroy, so
// callers such as PopupView test it for null. The class adds the app's identity to what its base
// reflects and sends.
GoogleAnalytics* GoogleAnalytics::instance = nullptr;

void GoogleAnalytics::reflect(platform::TypeBuilder<GoogleAnalytics>& t) {
  reflect_hit_sender(t);
}
TORVANE_REGISTER(GoogleAnalytics)

void GoogleAnalytics::awake() {
  claim_instance(instance);
}

void GoogleAnalytics::on_destroy() {
  release_instance(instance);
}

void GoogleAnalytics::fill_identity() {
  bundleID = AddIds::Package();
  appName = AddIds::AppName();
  // The property and the version are chosen together, so Amazon reports never carry the other
  // store's bundle number.
  if (engine().store().get_int(SettingsKeys::AmazonAds) == 1) {
    propertyID = AddIds::AmazonPropertyID();
    appVersion = std::to_string(AddIds::ABundle());
  } else {
    propertyID = AddIds::propertyID();
    appVersion = std::to_string(AddIds::Bundle());
  }
  fill_device_identity();
}
