// Native-ad panel.
#include "ads/NativeAdsController.h"

#include "ads/AdObjects.h"
#include "ads/AddsCalling.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/standins/admob.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

void NativeAdsController::reflect(platform::TypeBuilder<NativeAdsController>& t) {
  t.op("NextScene", &NativeAdsController::NextScene);
}
TORVANE_REGISTER(NativeAdsController)

namespace {

// Without a banner style the holder's no-banner view comes in front of the panel and goes back.
void no_banner_view(platform::Engine& e, bool shown) {
  platform::SettingsStore& store = e.store();
  platform::SceneObject* holder = ads::holder(e);
  if (store.get_int(SettingsKeys::POP) != 1 || store.get_int(SettingsKeys::banner) != 0 || !holder) return;
  if (auto* canvas = holder->get_component<platform::Canvas>()) canvas->sortingOrder = shown ? 2 : -10;
  ads::set_child_active(holder, 1, shown);
}

// The main menu's slots that go with the panel: the first two without a banner, else the third.
void slots(platform::Engine& e, bool shown) {
  platform::SceneObject* two = e.find("2");
  if (e.store().get_int(SettingsKeys::banner) == 0) {
    ads::set_child_active(two, 0, shown);
    ads::set_child_active(two, 1, shown);
  } else {
    ads::set_child_active(two, 2, shown);
  }
}

}  // namespace

void NativeAdsController::on_enable() {
  platform::Engine& e = engine();
  no_banner_view(e, true);
  if (e.store().get_int(SettingsKeys::IsFamily) == 0)
    slots(e, true);
  else
    AddsCalling::Pannels_Banner();
  if (e.active_scene().name == "NativeAdScene") AddsCalling::Show_Ads();
}

void NativeAdsController::on_disable() {
  platform::Engine& e = engine();
  no_banner_view(e, false);
  if (e.store().get_int(SettingsKeys::IsFamily) == 0)
    slots(e, false);
  else
    e.service<platform::AdMob>().remove_banner("defaultBanner");
  AddsCalling::Show_Ads();
}

void NativeAdsController::NextScene() {
  engine().load_scene(2);
}
