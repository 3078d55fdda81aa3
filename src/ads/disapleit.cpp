// One-time banner re-ordering.
#include "ads/disapleit.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

// Start lowers the holder's canvas to -10 and schedules disable, which raises it to 2 a second
// later. The stored key keeps later starts from repeating this.
void disapleit::reflect(platform::TypeBuilder<disapleit>& t) {
  t.op("disable", &disapleit::disable);
}
TORVANE_REGISTER(disapleit)

void disapleit::start() {
  platform::Engine& e = engine();
  // Without a holder the key stays unwritten, so a later start can still do the work.
  if (e.store().get_int(SettingsKeys::disapleit) != 0 || !ads::holder(e)) return;
  if (platform::Canvas* canvas = ads::holder_canvas(e)) canvas->sortingOrder = -10;
  invoke("disable", 1.0);
  e.store().set_int(SettingsKeys::disapleit, 1);
}

void disapleit::disable() {
  platform::Engine& e = engine();
  // Looked up again because the holder can go or be replaced within that second, as in NutralBuild
  // and load::NOW.
  if (!ads::holder(e)) return;
  if (platform::Canvas* canvas = ads::holder_canvas(e)) canvas->sortingOrder = 2;
  platform::SceneObject* o = object();
  // Every step up is checked; with fewer than three ancestors nothing is closed.
  platform::SceneObject* third = o->parent() && o->parent()->parent() ? o->parent()->parent()->parent() : nullptr;
  if (third) third->set_active(false);
}
