// Scenario-script commands for the inputs hosts report as keys:
//   back               the back key goes down in the next frame
//   run-key down|up    the run key is held from the next frame on, or let go
#include "platform/core/engine.h"
#include "platform/core/script_commands.h"

namespace {

[[maybe_unused]] const bool back_registered = platform::register_script_command(
    "back", [](platform::Engine& e, const std::vector<std::string>& args, std::string& error) {
      if (!args.empty()) return error = "back takes no arguments", false;
      e.input().back_pressed = true;
      return true;
    });

[[maybe_unused]] const bool run_key_registered = platform::register_script_command(
    "run-key", [](platform::Engine& e, const std::vector<std::string>& args, std::string& error) {
      if (args.size() != 1 || (args[0] != "down" && args[0] != "up")) return error = "expected run-key down|up", false;
      e.input().run_held = args[0] == "down";
      return true;
    });

}  // namespace
