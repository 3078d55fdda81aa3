// The stand's turn on game time.
#include "presentation/Turntable.h"

#include "platform/core/engine.h"

// Turns the object each frame by speed times frame time: at 25 degrees per second, a 0.02 s frame
// adds 0.5 degrees.
void Turntable::reflect(platform::TypeBuilder<Turntable>& t) {
  t.field("degreesPerSecond", &Turntable::degreesPerSecond);
}
TORVANE_REGISTER(Turntable)

void Turntable::update() {
  const float step = degreesPerSecond * static_cast<float>(engine().delta_time());
  // Multiplying on the left turns about the parent's up axis, even when the object itself is
  // tilted.
  object()->set_local_rotation(platform::Quat::angle_axis(step, platform::Vec3::up()) * object()->local_rotation());
}
