// The scenario-script command table. Every command, the runner's own included, registers here
// from the folder it belongs to, so the script language grows without the runner knowing each
// service, and a new command is one registration:
//
//   static const bool reg = platform::register_script_command("ads",
//       [](platform::Engine& e, const std::vector<std::string>& args, std::string& error) { ... });
//
// `args` are the words after the command name (a double-quoted word keeps its spaces, without the
// quotes). Return false with `error` set to fail the script at that line. A command that needs
// more of the runner (frames on its clock, targets, the line as written) registers the form that
// takes a ScriptContext.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Engine;
class SceneObject;

// What a command sees of its line and of the runner playing the script.
class ScriptContext {
 public:
  virtual ~ScriptContext() = default;
  virtual Engine& engine() = 0;
  // The line's words, the command's name first.
  virtual const std::vector<std::string>& words() const = 0;
  // The line after its first `n` words as written, trimmed, without surrounding quotes (for
  // names with spaces: load Main Menu).
  virtual std::string rest(size_t n) const = 0;
  // False with "needs N argument(s)" when fewer than `n` words follow the name.
  bool need(size_t n, std::string& error) const;

  // Advances `n` frames on the runner's fixed clock; false when the run stopped early.
  virtual bool frames(long n) = 0;
  // The run ended early (its time limit, or the game quit): a command cut short by it succeeds.
  virtual bool stopped() const = 0;
  // False with the list when scenes loaded since the last check had errors and the runner fails on them.
  virtual bool check_load_errors(std::string& error) = 0;
  // The object a target names: a path from a scene root, a unique name, or Class.field[i]/rest.
  virtual SceneObject* resolve(const std::string& target, std::string& error) = 0;
  // The component and field of "Class.field" on the live behaviour of that class.
  bool field_target(const std::string& spec, class Component*& component, const struct FieldInfo*& field,
                    std::string& error);
  virtual void print(const std::string& line) = 0;
  // Runs another script file (looked up beside this one, then among the walkthroughs).
  virtual bool include(const std::string& file, std::string& error) = 0;

  // Where the player stood before the first `enter`, for `leave`.
  std::optional<Vec3> position_before_enter;
};

using ScriptCommand = std::function<bool(Engine&, const std::vector<std::string>& args, std::string& error)>;
using ContextScriptCommand = std::function<bool(ScriptContext&, std::string& error)>;

bool register_script_command(const std::string& name, ScriptCommand command);
bool register_script_command(const std::string& name, ContextScriptCommand command);
const ContextScriptCommand* find_script_command(const std::string& name);

// Runs one command line (`words`, the name first) outside any script: frames step the engine at
// 60 Hz, targets are paths or names, nothing is included. For tests and hosts driving the game.
bool run_script_command(Engine& engine, const std::vector<std::string>& words, std::string& error);

// Parsing shared by the commands; each fails with a message that names what it expected.
bool parse_script_bool(const std::string& word, bool& out);                           // true/on, false/off
bool parse_script_seconds(const std::string& word, double& out, std::string& error);  // 0 to an hour
bool parse_script_frames(const std::string& word, long& out, std::string& error);     // 0 to an hour's frames
bool parse_script_number(const std::string& word, double lo, double hi, double& out, std::string& error);

}  // namespace platform
