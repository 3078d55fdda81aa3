// Test panel switch.
#include "ads/admobdemo.h"

#include "platform/core/engine.h"

// In scene "Test" two buttons are drawn on each GUI pass; pressing one activates its panel and
// deactivates the other.
void admobdemo::reflect(platform::TypeBuilder<admobdemo>& t) {
  t.field("ShowGameAds", &admobdemo::ShowGameAds);
  t.field("ShowIndieAds", &admobdemo::ShowIndieAds);
}
TORVANE_REGISTER(admobdemo)

void admobdemo::on_gui() {
  platform::Engine& e = engine();
  if (e.active_scene().name != "Test") return;
  if (e.gui().button({700, 0, 200, 50}, "Show_Game_Ads")) {
    // Each reference is tested by itself, so a button still handles one panel when the other is
    // unassigned.
    if (ShowGameAds) ShowGameAds->set_active(true);
    if (ShowIndieAds) ShowIndieAds->set_active(false);
  }
  if (e.gui().button({950, 0, 200, 50}, "Show_Indie_Ads")) {
    if (ShowIndieAds) ShowIndieAds->set_active(true);
    if (ShowGameAds) ShowGameAds->set_active(false);
  }
}
