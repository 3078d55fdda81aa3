// Offline panel.
#include "ads/InternetChecker.h"

#include "platform/core/engine.h"
#include "platform/services/device.h"

// Reachability is polled on every update and the panel gets the opposite state, so it follows the
// connection without events. ExitGame is registered as an op and quits.
void InternetChecker::reflect(platform::TypeBuilder<InternetChecker>& t) {
  t.field("internetCheckerPanel", &InternetChecker::internetCheckerPanel);
  t.op("ExitGame", &InternetChecker::ExitGame);
}
TORVANE_REGISTER(InternetChecker)

void InternetChecker::update() {
  if (internetCheckerPanel) internetCheckerPanel->set_active(!engine().device().is_reachable());
}

void InternetChecker::ExitGame() {
  engine().device().quit();
}
