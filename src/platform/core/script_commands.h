// Extra scenario-script commands registered by the services that own them (ad stand-ins,
// popups ...), so the runner's script language grows without the runner knowing each service.
//
//   static const bool reg = platform::register_script_command("ads",
//       [](platform::Engine& e, const std::vector<std::string>& args, std::string& error) { ... });
//
// `args` are the words after the command name (a double-quoted word keeps its spaces, without the
// quotes). Return false with `error` set to fail the script at that line.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Engine;
using ScriptCommand = std::function<bool(Engine&, const std::vector<std::string>& args, std::string& error)>;

bool register_script_command(const std::string& name, ScriptCommand command);
const ScriptCommand* find_script_command(const std::string& name);

}  // namespace platform
