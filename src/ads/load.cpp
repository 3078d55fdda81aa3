// Delayed clean-up singleton.
#include "ads/load.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// The first live object claims this pointer in start, and later ones remove themselves. After five
// seconds NOW removes just the object if its parent is named "1", else the whole parent.
load* load::instance = nullptr;

void load::reflect(platform::TypeBuilder<load>& t) {
  t.op("NOW", &load::NOW);
}
TORVANE_REGISTER(load)

namespace {
bool parent_is_panel_one(const platform::SceneObject& o) {
  return o.parent() && o.parent()->name() == "1";
}
}  // namespace

void load::start() {
  invoke("NOW", 5.0);
  if (instance && instance != this) {
    // Removing it drops the NOW just scheduled along with this behaviour.
    if (!parent_is_panel_one(*object()))
      ads::remove_now(engine(), object()->parent());
    else
      ads::remove_now(engine(), object());
    return;
  }
  instance = this;
}

void load::on_destroy() {
  // A duplicate on its way out must not clear the pointer of the one that stays.
  if (instance == this) instance = nullptr;
}

void load::NOW() {
  platform::Engine& e = engine();
  if (parent_is_panel_one(*object())) {
    e.destroy(object());
    return;
  }
  if (e.store().get_int(SettingsKeys::Hbanner) == 1 && e.store().get_int(SettingsKeys::banner) != 0) {
    // The old holder must be gone before the new one is made, since a second holder removes
    // itself.
    ads::remove_now(e, ads::holder(e));
    ads::set_child_active(ads::new_holder(e), 0, true);
  }
  if (platform::SceneObject* p = object()->parent()) e.destroy(p);
}
