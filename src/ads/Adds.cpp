// The ad bootstrap: writes the launch values of the ad keys and creates the reminder object.
//
// A build's settings file may give the switches ("build.SmartBanner", "build.TopBanner",
// "build.IsFamily", "build.IsAmazon"); a switch it leaves out keeps the scene's value.
#include "ads/Adds.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

void Adds::reflect(platform::TypeBuilder<Adds>& t) {
  t.field("SmartBanner", &Adds::SmartBanner);
  t.field("TopBanner", &Adds::TopBanner);
  t.field("IsFamily", &Adds::IsFamily);
  t.field("IsAmazon", &Adds::IsAmazon);
}
TORVANE_REGISTER(Adds)

void Adds::awake() {
  const platform::Settings& settings = engine().service<platform::Settings>();
  SmartBanner = settings.get_bool("build.SmartBanner", SmartBanner);
  TopBanner = settings.get_bool("build.TopBanner", TopBanner);
  IsFamily = settings.get_bool("build.IsFamily", IsFamily);
  IsAmazon = settings.get_bool("build.IsAmazon", IsAmazon);

  // The order is the launch order readers may rely on: "disapleit" derives from "banner".
  platform::SettingsStore& store = engine().store();
  store.set_int(SettingsKeys::banner, SmartBanner ? 1 : TopBanner ? 2 : 0);
  store.set_int(SettingsKeys::Hbanner, 0);
  store.set_int(SettingsKeys::TwoAds, 0);
  store.set_int(SettingsKeys::refresh, 0);
  store.set_int(SettingsKeys::disapleit, store.get_int(SettingsKeys::banner) != 0 ? 1 : 0);
  store.set_int(SettingsKeys::IsFamily, IsFamily ? 1 : 0);
  if (IsAmazon) {
    store.set_int(SettingsKeys::AmazonAds, 1);
    store.set_int(SettingsKeys::IsFamily, 0);
  } else {
    store.set_int(SettingsKeys::AmazonAds, 0);
  }
  store.set_int(SettingsKeys::Show_Ads, 1);
}

void Adds::start() {
  engine().dont_destroy_on_load(object());
  engine().input().sleep_timeout = -1;  // never dim or sleep while the game runs
  engine().instantiate("Notification");
}
