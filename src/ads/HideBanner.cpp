// Banner view hidden while the screen is up; the holder itself stays.
#include "ads/HideBanner.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Ties the banner view to the screen's enable and disable hooks, with the same two steps also
// exposed as named operations. Each step updates the "Hbanner" key to match.
void HideBanner::reflect(platform::TypeBuilder<HideBanner>& t) {
  t.op("RemoveBanner", &HideBanner::RemoveBanner);
  t.op("ShowBanner", &HideBanner::ShowBanner);
}
TORVANE_REGISTER(HideBanner)

void HideBanner::on_enable() {
  RemoveBanner();
}
void HideBanner::on_disable() {
  ShowBanner();
}

void HideBanner::RemoveBanner() {
  if (platform::SceneObject* view = ads::holder_child(engine(), 0)) view->set_active(false);
  // Written even when no holder was found, so the key still tells readers that a screen wants the
  // banner hidden.
  engine().store().set_int(SettingsKeys::Hbanner, 1);
}

void HideBanner::ShowBanner() {
  if (platform::SceneObject* view = ads::holder_child(engine(), 0)) view->set_active(true);
  engine().store().set_int(SettingsKeys::Hbanner, 0);
}
