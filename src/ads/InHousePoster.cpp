// The in-house ad's poster and its store link.
#include "ads/InHousePoster.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "shared/SettingsKeys.h"

void InHousePoster::reflect(platform::TypeBuilder<InHousePoster>& t) {
  t.field("packageId", &InHousePoster::packageId).field("link", &InHousePoster::link);
  t.op("Open", &InHousePoster::Open);
}
TORVANE_REGISTER(InHousePoster)

// The same store page the cross-promotion items open: the Amazon app link in that flavour,
// otherwise the Google Play details page with "?id=".
void InHousePoster::Open() {
  platform::Engine& e = engine();
  if (packageId.empty()) {
    e.log().error("InHousePoster: " + object()->path() + " has no packageId; nothing to open");
    return;
  }
  const bool amazon = e.store().get_int(SettingsKeys::AmazonAds) == 1;
  const char* key = amazon ? "store.amazon_app_link" : "store.google_play_details";
  const std::string prefix = e.service<platform::Settings>().get_string(key);
  if (prefix.empty()) {
    e.log().error(std::string("InHousePoster: setting ") + key + " is empty; the store page is not opened");
    return;
  }
  const std::string id = platform::url_escape_component(packageId);
  link = amazon ? prefix + id : prefix + "?id=" + id;
  e.device().open_url(link);
}
