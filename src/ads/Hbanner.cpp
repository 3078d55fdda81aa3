// "Hbanner" = 1 at creation.
#include "ads/Hbanner.h"

#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Sets the key on awake and does not reset it; HideBanner and HideBanner1 write 0.
void Hbanner::reflect(platform::TypeBuilder<Hbanner>&) {}
TORVANE_REGISTER(Hbanner)

void Hbanner::awake() {
  engine().store().set_int(SettingsKeys::Hbanner, 1);
}
