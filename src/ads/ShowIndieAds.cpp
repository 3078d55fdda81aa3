// AdMob and Amazon ads test panel.
#include "ads/ShowIndieAds.h"

#include "ads/AddsCalling.h"
#include "ads/ShowGameAds.h"
#include "platform/core/engine.h"

// The buttons are drawn on each GUI pass, and an ad call runs in the pass where its button returns
// true. The native scene goes through ShowGameAds, so both panels load and report it alike.
void ShowIndieAds::reflect(platform::TypeBuilder<ShowIndieAds>&) {}
TORVANE_REGISTER(ShowIndieAds)

void ShowIndieAds::on_gui() {
  platform::Gui& gui = engine().gui();
  gui.button({700, 75, 500, 70}, "Show_Admob");  // drawn; its press does nothing
  if (gui.button({700, 375, 500, 70}, "Show_Banners")) AddsCalling::Pannels_Banner();
  if (gui.button({700, 600, 500, 70}, "Show_AdC_Amazon")) AddsCalling::Amazon_Show_Ads();
  if (gui.button({700, 675, 500, 70}, "Load_FB_Native_Scene")) ShowGameAds::LoadNativeScene(engine());
}
