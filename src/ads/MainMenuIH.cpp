// Main menu ad handler.
#include "ads/MainMenuIH.h"

#include "ads/AdObjects.h"
#include "ads/AddsCalling.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

void MainMenuIH::reflect(platform::TypeBuilder<MainMenuIH>& t) {
  t.op("banners", &MainMenuIH::banners);
  t.op("banners2", &MainMenuIH::banners2);
}
TORVANE_REGISTER(MainMenuIH)

void MainMenuIH::start() {
  platform::Engine& e = engine();
  if (auto* canvas = e.find_object_of_type<platform::Canvas>(); canvas && e.is_first_scene_loaded())
    canvas->sortingOrder = 5;
  platform::SettingsStore& store = e.store();
  if (store.get_int(SettingsKeys::IsFamily) == 0) {
    e.instantiate("Inhouse_Ads");
    // The full-screen ad outlives the menu, like the banner holder: leaving the menu shows it on
    // the next screen, and the ad calls of every screen fall back to it. A later visit keeps it.
    if (!e.find_any(ads::kBigAd)) e.dont_destroy_on_load(e.instantiate("Big"));
    platform::SceneObject* slots = e.find("2");
    for (size_t i = 0; i < 3; ++i) ads::set_child_active(slots, i, true);
  }
  e.instantiate("Admob");
  e.instantiate("Ban");  // a second holder removes itself
  if (store.get_int(SettingsKeys::AmazonAds) == 1) e.instantiate("AdC");
}

// Also runs when the main menu's scene is unloaded: that is how leaving the menu sets "POP".
void MainMenuIH::on_disable() {
  banners();
  banners2();
}

void MainMenuIH::apply_banners() {
  AddsCalling::Top_Banner();
  platform::Engine::current().store().set_int(SettingsKeys::Hbanner, 0);
}

void MainMenuIH::banners() {
  apply_banners();
}

void MainMenuIH::banners2() {
  platform::Engine& e = engine();
  platform::SettingsStore& store = e.store();
  store.set_int(SettingsKeys::POP, 1);
  store.set_int(SettingsKeys::Hbanner, 0);
  if (store.get_int(SettingsKeys::IsFamily) != 0) return;
  platform::SceneObject* slots = e.find("2");
  for (size_t i = 0; i < 3; ++i) ads::set_child_active(slots, i, false);
  if (platform::SceneObject* panel = ads::in_house_panel(e)) panel->set_active(true);
}
