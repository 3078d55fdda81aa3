// Network ads test panel.
#include "ads/ShowGameAds.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "platform/core/engine.h"

void ShowGameAds::reflect(platform::TypeBuilder<ShowGameAds>&) {}
TORVANE_REGISTER(ShowGameAds)

void ShowGameAds::LoadNativeScene(platform::Engine& e) {
  e.load_scene("NativeAdScene");
  // The load happens after this frame, so this names the scene that holds the panel.
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen(e.active_scene().name);
}

void ShowGameAds::on_gui() {
  platform::Gui& gui = engine().gui();
  if (gui.button({700, 150, 500, 70}, "Show_Ads")) AddsCalling::Show_Ads();
  if (gui.button({700, 225, 500, 70}, "Show_Rewarded_Ads")) AddsCalling::Show_Rewarded_Ads();
  if (gui.button({700, 300, 500, 70}, "Show_Amazon_Ads")) AddsCalling::Amazon_Show_Ads();
  if (gui.button({700, 375, 500, 70}, "Load_FB_Native_Scene")) LoadNativeScene(engine());
}
