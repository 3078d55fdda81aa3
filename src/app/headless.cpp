// The headless runner: fixed 60 Hz clock, scripts and autoplay.
#include <iostream>

#include "app/host.h"
#include "app/script.h"
#include "platform/services/device.h"

namespace app {

// Runs the game without a window, either through a script or for a set stretch of game time, and
// turns the outcome into an exit status. Status 2 means the start scene could not be loaded, 1
// means load errors or a failed script, and 0 means success. Autoplay supplies its own script only
// when none was given.
int run_headless(Host& host) {
  platform::Engine& e = host.engine();
  std::string error;
  std::string script = host.options().script_file;
  if (script.empty() && host.options().autoplay) script = e.asset_path("walkthroughs/autoplay.txt");
  // A script chooses its own scenes with `load`; the start scene comes first only when asked for.
  if ((script.empty() || !host.options().start_scene.empty()) && !host.load_start_scene(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 2;
  }
  ScriptRunner runner(e);
  runner.set_fail_on_load_errors(!host.options().lenient);
  runner.set_time_limit(host.options().seconds);
  runner.set_wait_for_background(true);
  if (!host.options().lenient && !e.load_errors().empty()) {
    std::cerr << "torvane: the start scene has load errors:\n";
    for (auto& l : e.load_errors()) std::cerr << "  " << l << "\n";
    return 1;
  }
  if (!script.empty()) {
    if (!runner.run_file(script, error)) {
      std::cerr << "torvane: script failed: " << error << "\n";
      return 1;
    }
    if (host.options().autoplay) std::cout << "autoplay: the whole road worked\n";
    return 0;
  }
  // Zero means no limit was given; the 12 second default applies only to runs without a script.
  double seconds = host.options().seconds > 0 ? host.options().seconds : 12.0;
  // Adding 0.5 rounds to the nearest frame: 12 s at 60 Hz is 720 steps even if the division lands
  // just below 720.
  long n = static_cast<long>(seconds / ScriptRunner::kFrame + 0.5);
  for (long i = 0; i < n && !e.device().quit_requested(); ++i) {
    e.step(ScriptRunner::kFrame);
    runner.wait_for_background();
  }
  std::cout << "torvane: ran " << seconds << " s of game time headless; scene \"" << e.active_scene().name << "\"\n";
  return 0;
}

}  // namespace app
