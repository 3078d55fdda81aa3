// Banner view kept on outside the first scene.
#include "ads/VeloraAdsHelper.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

void VeloraAdsHelper::reflect(platform::TypeBuilder<VeloraAdsHelper>&) {}
TORVANE_REGISTER(VeloraAdsHelper)

void VeloraAdsHelper::update() {
  platform::Engine& e = engine();
  // Asked every frame: each key is read again only once the store may have changed, and in the
  // same order, only when the answer before it asks for it.
  if (const uint64_t g = e.store().generation(); g != generation_) {
    generation_ = g;
    banner_ = hidden_ = -1;
  }
  if (banner_ < 0) banner_ = e.store().get_int(SettingsKeys::banner) == 0 ? 0 : 1;
  if (banner_ == 0 || e.is_first_scene_loaded()) return;
  if (hidden_ < 0) hidden_ = e.store().get_int(SettingsKeys::Hbanner) != 0 ? 1 : 0;
  if (hidden_ != 0) return;
  if (platform::SceneObject* view = ads::holder_child(e, 0)) view->set_active(true);
}
