// Activates Env once, before this behaviour's first frame.
#include "presentation/TurnOnEnv.h"

void TurnOnEnv::reflect(platform::TypeBuilder<TurnOnEnv>& t) {
  t.field("Env", &TurnOnEnv::Env);
}
TORVANE_REGISTER(TurnOnEnv)

void TurnOnEnv::start() {
  if (Env) Env->set_active(true);
}
