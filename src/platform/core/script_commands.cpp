// The scenario-script command table and the parsing its commands share.
#include "platform/core/script_commands.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/core/decimal.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {
namespace {

std::map<std::string, ContextScriptCommand>& registry() {
  // Created on first use, so commands can be registered during static initialisation whatever the
  // order of the source files.
  static std::map<std::string, ContextScriptCommand> r;
  return r;
}

// The longest a single wait or frames step may run: an hour of game time. Longer steps are typing
// mistakes that would otherwise keep a test run busy for days.
constexpr double kMaxWaitSeconds = 3600;
// 216000 frames: the same hour at the 1/60 second steps that BareContext::frames takes.
constexpr long kMaxFrames = 3600 * 60;

// Lets a single command run straight against the engine, without a script runner: it never reports
// a stop or load errors, and it refuses include. It refers to the caller's words, which must
// outlive it.
class BareContext : public ScriptContext {
 public:
  BareContext(Engine& e, const std::vector<std::string>& words) : engine_(e), words_(words) {}
  Engine& engine() override { return engine_; }
  const std::vector<std::string>& words() const override { return words_; }
  std::string rest(size_t n) const override {
    std::string r;
    // Joins with single spaces from word n on: with the words "say", "a", "b", rest(1) is "a b".
    // An n past the end gives an empty string.
    for (size_t i = n; i < words_.size(); ++i) r += (i > n ? " " : "") + words_[i];
    return r;
  }
  bool frames(long n) override {
    for (long i = 0; i < n; ++i) engine_.step(1.0 / 60);
    return true;
  }
  bool stopped() const override { return false; }
  bool check_load_errors(std::string&) override { return true; }
  SceneObject* resolve(const std::string& target, std::string& error) override {
    SceneObject* o = engine_.find_any(target);
    if (!o) error = "no object \"" + target + "\"";
    return o;
  }
  void print(const std::string& line) override { engine_.log().info(line); }
  bool include(const std::string&, std::string& error) override {
    error = "include needs a script runner";
    return false;
  }

 private:
  Engine& engine_;
  const std::vector<std::string>& words_;
};

}  // namespace

bool run_script_command(Engine& engine, const std::vector<std::string>& words, std::string& error) {
  if (words.empty()) return error = "no command", false;
  const ContextScriptCommand* command = find_script_command(words[0]);
  if (!command) return error = "unknown command \"" + words[0] + "\"", false;
  BareContext context(engine, words);
  return (*command)(context, error);
}

bool ScriptContext::need(size_t n, std::string& error) const {
  // words()[0] is the command itself, so n arguments take n + 1 words. Extra words pass.
  if (words().size() >= n + 1) return true;
  error = "needs " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
  return false;
}

bool ScriptContext::field_target(const std::string& spec, Component*& comp, const FieldInfo*& field,
                                 std::string& error) {
  // Splits at the first dot, so "A.b.c" means class A and field "b.c". When the field is missing,
  // comp has already been set although the result is false.
  size_t dot = spec.find('.');
  if (dot == std::string::npos) {
    error = "expected Class.field, got \"" + spec + "\"";
    return false;
  }
  std::string cls = spec.substr(0, dot), fname = spec.substr(dot + 1);
  comp = engine().find_live_component(cls);
  if (!comp) {
    error = TypeRegistry::find(cls) ? "no live " + cls + " in the scene" : "unknown class \"" + cls + "\"";
    return false;
  }
  field = comp->type().find_field(fname);
  if (!field) {
    error = cls + " has no field \"" + fname + "\"";
    return false;
  }
  return true;
}

bool register_script_command(const std::string& name, ScriptCommand command) {
  return register_script_command(
      name, ContextScriptCommand([command = std::move(command)](ScriptContext& c, std::string& error) {
        // Drops the command word, since this form of command takes only its arguments. There must
        // be at least one word; run_script_command rejects an empty list before it looks up a
        // command.
        std::vector<std::string> args(c.words().begin() + 1, c.words().end());
        return command(c.engine(), args, error);
      }));
}

bool register_script_command(const std::string& name, ContextScriptCommand command) {
  // Registering a name again replaces its command. Map entries do not move when others are added,
  // so pointers from find_script_command stay valid, though a replaced entry then holds the new
  // command.
  registry()[name] = std::move(command);
  return true;
}

const ContextScriptCommand* find_script_command(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

// Only these exact lower-case words count; for anything else out is left untouched.
bool parse_script_bool(const std::string& s, bool& out) {
  if (s == "true" || s == "on") return out = true, true;
  if (s == "false" || s == "off") return out = false, true;
  return false;
}

// Seconds for `wait`: the whole word a finite number from 0 to kMaxWaitSeconds.
bool parse_script_seconds(const std::string& s, double& out, std::string& error) {
  // The finite check is needed besides the range: NaN compares false with both bounds and would
  // pass them.
  if (!parse_decimal(s, out) || !std::isfinite(out) || out < 0 || out > kMaxWaitSeconds) {
    error = "expected a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + ", got \"" +
            s + "\"";
    return false;
  }
  return true;
}

// A frame count for `frames`: the whole word a whole number from 0 to kMaxFrames.
bool parse_script_frames(const std::string& s, long& out, std::string& error) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  // The end check refuses "12x", where parsing stops at the x, and ec reports a number too big for
  // long. Out may already hold a value when false is returned, so callers must go by the result.
  if (ec != std::errc() || ptr != end || out < 0 || out > kMaxFrames) {
    error = "expected a whole number of frames from 0 to " + std::to_string(kMaxFrames) + ", got \"" + s + "\"";
    return false;
  }
  return true;
}

// A finite number for positions, tolerances and axis values: the whole word, within [lo, hi].
bool parse_script_number(const std::string& s, double lo, double hi, double& out, std::string& error) {
  if (!parse_decimal(s, out) || !std::isfinite(out) || out < lo || out > hi) {
    // The stream prints bounds in short form, "0 to 1", where std::to_string would write "0.000000
    // to 1.000000".
    std::ostringstream range;
    range << lo << " to " << hi;
    error = "expected a number from " + range.str() + ", got \"" + s + "\"";
    return false;
  }
  return true;
}

}  // namespace platform
