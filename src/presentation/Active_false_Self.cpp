// Self-hiding objects: every enable schedules the object's own deactivation.
#include "presentation/Active_false_Self.h"

void Active_false_Self::reflect(platform::TypeBuilder<Active_false_Self>& t) {
  t.op("FalseObj", &Active_false_Self::FalseObj);
}
TORVANE_REGISTER(Active_false_Self)

// Game time: while paused the object stays up, and goes 3.5 s after time runs again.
void Active_false_Self::on_enable() {
  invoke("FalseObj", 3.5);
}

void Active_false_Self::FalseObj() {
  object()->set_active(false);
}
