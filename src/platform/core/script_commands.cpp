// Registry of extra scenario-script commands.
#include "platform/core/script_commands.h"

#include <map>

namespace platform {
namespace {
std::map<std::string, ScriptCommand>& registry() {
  static std::map<std::string, ScriptCommand> r;
  return r;
}
}  // namespace

bool register_script_command(const std::string& name, ScriptCommand command) {
  registry()[name] = std::move(command);
  return true;
}

const ScriptCommand* find_script_command(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

}  // namespace platform
