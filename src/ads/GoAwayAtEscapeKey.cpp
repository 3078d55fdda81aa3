// One-time no-banner view.
#include "ads/GoAwayAtEscapeKey.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Checks every frame for a holder, then uses the "refresh" key as a latch so that the view is
// activated once.
void GoAwayAtEscapeKey::reflect(platform::TypeBuilder<GoAwayAtEscapeKey>&) {}
TORVANE_REGISTER(GoAwayAtEscapeKey)

void GoAwayAtEscapeKey::update() {
  platform::Engine& e = engine();
  platform::SceneObject* holder = ads::holder(e);
  if (!holder) return;  // "refresh" stays 0 until there is a holder to show
  platform::SettingsStore& store = e.store();
  if (store.get_int(SettingsKeys::banner) == 0 && store.get_int(SettingsKeys::refresh) == 0)
    ads::set_child_active(holder, 1, true);
  // Set whatever the banner style is, so a style cleared later in the run does not trigger the
  // view.
  store.set_int(SettingsKeys::refresh, 1);
}
