// In-house ad slot.
#include "ads/DOYU1.h"

#include "ads/AdObjects.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Applies family mode and the slot's name once, when the slot starts.
void DOYU1::reflect(platform::TypeBuilder<DOYU1>&) {}
TORVANE_REGISTER(DOYU1)

void DOYU1::start() {
  // The object lasts until the end of the frame, so the name check below still runs.
  if (engine().store().get_int(SettingsKeys::IsFamily) == 1) engine().destroy(object());
  const std::string& name = object()->name();
  if (name == "1" || name == "ScrollView icon" || name == "ScrollView Poster") ads::set_child_active(object(), 2, true);
}
