// The launch screen's single timed step into the main menu.
#include "frontend/Splash.h"

#include "platform/core/engine.h"

namespace {
// Game time, so a paused launch (time scale 0) stays on the splash.
constexpr double kSplashSeconds = 10.0;
}  // namespace

void Splash::reflect(platform::TypeBuilder<Splash>& t) {
  t.field("progress", &Splash::progress);
  t.op("LoadNext", &Splash::LoadNext);
}
TORVANE_REGISTER(Splash)

void Splash::start() {
  started_at_ = engine().time();
  invoke("LoadNext", kSplashSeconds);
}

void Splash::update() {
  if (progress) progress->set_value(static_cast<float>((engine().time() - started_at_) / kSplashSeconds));
}

void Splash::LoadNext() {
  if (!engine().load_scene("Main Menu")) engine().log().error("Splash: scene \"Main Menu\" is not in the build list");
}
