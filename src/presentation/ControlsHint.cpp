// The walking hint: it follows whether the mechanic can walk (hidden during cutscenes and tasks)
// and goes for good once the joystick or the keys have moved it.
#include "presentation/ControlsHint.h"

#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

void ControlsHint::reflect(platform::TypeBuilder<ControlsHint>& t) {
  t.field("hint", &ControlsHint::hint).field("movement", &ControlsHint::movement).field("level", &ControlsHint::level);
}
TORVANE_REGISTER(ControlsHint)

void ControlsHint::start() {
  done_ = engine().store().get_int(SettingsKeys::SelectedLevel) != level;
  update();
}

void ControlsHint::update() {
  if (!hint) return;
  const bool walkable = movement && movement->is_active_and_enabled();
  if (walkable) {
    const platform::Vec2 d = movement->input_direction();
    if (d.x * d.x + d.y * d.y > 0.04f) done_ = true;
  }
  const bool show = walkable && !done_ && engine().time_scale() > 0;
  if (hint->active_self() != show) hint->set_active(show);
}
