// Close control of the in-house full-screen ad.
#include "ads/InHouseAdClose.h"

#include "platform/core/engine.h"

void InHouseAdClose::reflect(platform::TypeBuilder<InHouseAdClose>& t) {
  t.field("panel", &InHouseAdClose::panel);
  t.op("Close", &InHouseAdClose::Close);
}
TORVANE_REGISTER(InHouseAdClose)

// Runs only while the ad is up (this object lives inside the panel). The hosts keep the back key
// from the game while one of their own views (a popup, a network ad) sits above this one.
void InHouseAdClose::on_enable() {
  armed_ = false;
}

void InHouseAdClose::update() {
  if (armed_ && engine().input().get_key_down("escape")) Close();
  armed_ = true;
}

void InHouseAdClose::Close() {
  platform::SceneObject* target = panel ? panel.get() : object()->parent();
  if (target) target->set_active(false);
  engine().events().record("in-house ad closed", {{"object", target ? target->path() : object()->path()}});
}
