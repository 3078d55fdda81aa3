// Neutral-build switch.
#include "ads/NutralBuild.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Closing the screen stores the family settings first, then removes the big ad, the banner holder
// and the in-house group by name.
void NutralBuild::reflect(platform::TypeBuilder<NutralBuild>&) {}
TORVANE_REGISTER(NutralBuild)

void NutralBuild::on_disable() {
  platform::Engine& e = engine();
  // With IsFamily at 1 MainMenuIH::start skips the in-house objects; MGRU at 1 stops
  // PopupView::ShowRNow.
  e.store().set_int(SettingsKeys::IsFamily, 1);
  e.store().set_int(SettingsKeys::MGRU, 1);
  e.store().set_int(SettingsKeys::banner, 0);
  for (const char* name : {ads::kBigAd, ads::kHolder, ads::kInHouseGroup}) ads::remove_now(e, e.find(name));
}
