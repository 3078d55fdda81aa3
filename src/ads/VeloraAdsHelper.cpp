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
  if (e.store().get_int(SettingsKeys::banner) == 0 || e.is_first_scene_loaded() ||
      e.store().get_int(SettingsKeys::Hbanner) != 0)
    return;
  if (platform::SceneObject* view = ads::holder_child(e, 0)) view->set_active(true);
}
