// Close control of the in-house full-screen ad.
#include "ads/InHouseAdClose.h"

#include "platform/core/engine.h"

// Hides the ad's panel when Close is invoked and records which object was hidden.
void InHouseAdClose::reflect(platform::TypeBuilder<InHouseAdClose>& t) {
  t.field("panel", &InHouseAdClose::panel);
  t.op("Close", &InHouseAdClose::Close);
}
TORVANE_REGISTER(InHouseAdClose)

void InHouseAdClose::Close() {
  platform::SceneObject* target = panel ? panel.get() : object()->parent();
  if (target) target->set_active(false);
  // With neither a panel nor a parent nothing is hidden, and the event carries this object's own
  // path.
  engine().events().record("in-house ad closed", {{"object", target ? target->path() : object()->path()}});
}
