// Banner holder destroyed while the screen is up and rebuilt afterwards.
#include "ads/HideBanner1.h"

#include "ads/AdObjects.h"
#include "ads/MainMenuIH.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Swaps the whole holder out and in around a screen, doing nothing while "banner" is 0.
// on_enable() removes the holder and sets "Hbannerr" to 0, which arms update() on the panel named
// "1"; on_disable() rebuilds on every panel.
void HideBanner1::reflect(platform::TypeBuilder<HideBanner1>&) {}
TORVANE_REGISTER(HideBanner1)

void HideBanner1::on_enable() {
  platform::Engine& e = engine();
  if (e.store().get_int(SettingsKeys::banner) == 0) return;
  ads::remove_now(e, ads::holder(e));
  e.store().set_int(SettingsKeys::Hbanner, 1);
  e.store().set_int(SettingsKeys::Hbannerr, 0);
}

void HideBanner1::update() {
  platform::Engine& e = engine();
  if (e.store().get_int(SettingsKeys::banner) == 0 || object()->name() != "1" ||
      e.store().get_int(SettingsKeys::Hbannerr) != 0)
    return;
  ads::new_holder(e);
  MainMenuIH::apply_banners();
  e.store().set_int(SettingsKeys::Hbanner, 0);
  // Closes the latch; without it, update() would build another holder each frame.
  e.store().set_int(SettingsKeys::Hbannerr, 1);
}

void HideBanner1::on_disable() {
  platform::Engine& e = engine();
  // Read again at closing: if the style was cleared while the screen was up, no holder is built.
  if (e.store().get_int(SettingsKeys::banner) == 0) return;
  ads::new_holder(e);
  MainMenuIH::apply_banners();
  e.store().set_int(SettingsKeys::Hbanner, 0);
}
