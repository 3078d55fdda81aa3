// Deactivates its own object once, before its first frame; a later activation sticks.
#include "presentation/disable_em.h"

void disable_em::reflect(platform::TypeBuilder<disable_em>&) {}
TORVANE_REGISTER(disable_em)

void disable_em::start() {
  object()->set_active(false);
}
