// The scenario-script commands of the engine itself:
//   load SCENE, expect-scene NAME, call Class.Operation [ARG], set-field / expect-field Class.field V,
//   focus on|off, expect-log TEXT, gui-click LABEL,
//   back (the back key goes down in the next frame), key NAME (a key goes down in the next frame),
//   run-key down|up (held from the next frame on)
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/engine_ref_resolver.h"
#include "platform/core/reflection.h"
#include "platform/core/script_commands.h"

namespace platform {
namespace {

// JSON as text for messages; a value that is not UTF-8 shows replacement characters instead of throwing.
std::string show(const nlohmann::json& j) {
  // The -1 keeps the JSON on one line, and the false leaves non-ASCII characters unescaped so
  // messages stay readable.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A value written in a script: JSON when it parses, else plain text.
nlohmann::json parse_value(const std::string& s) {
  // With false as the third argument a failed parse gives a discarded value instead of throwing.
  // So 12 becomes a number, true a boolean and hello the string "hello"; "12" written with its
  // quotes becomes a string.
  auto j = nlohmann::json::parse(s, nullptr, false);
  if (j.is_discarded()) return s;
  return j;
}

// Compares a value read from a field with one written in a script. Numbers match when they differ
// by less than 1e-4, whether integer or float: 0.1 held as a float reads back as about
// 0.1000000015 and still matches 0.1, while 1 and 1.001 do not.
bool json_equal(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-4;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    // Recursion gives the elements of arrays, nested ones too, the same tolerance. Objects fall
    // through to the exact comparison below.
    for (size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

bool cmd_load(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  if (!ctx.need(1, error)) return false;
  std::string scene = ctx.rest(1);
  // The comma sets the message and then returns false; the other commands report failure in the
  // same way.
  if (!e.load_scene_now(scene)) return error = "cannot load \"" + scene + "\"", false;
  // A scene that loads must still pass check_load_errors for the command to succeed.
  return ctx.check_load_errors(error);
}

bool cmd_expect_scene(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  std::string want = ctx.rest(1);
  if (e.active_scene().name != want) return error = "active scene is \"" + e.active_scene().name + "\"", false;
  return true;
}

// Calls an operation on a live component. The argument is plain text in the script, so its kind is
// found by trying the kinds the operation exists for, in a fixed order.
bool cmd_call(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(1, error)) return false;
  // Splits at the first dot: Door.Open gives class Door and operation Open, and any later dot
  // stays in the operation's name.
  size_t dot = w[1].find('.');
  if (dot == std::string::npos) return error = "expected Class.Operation", false;
  std::string cls = w[1].substr(0, dot), op = w[1].substr(dot + 1);
  Component* c = e.find_live_component(cls);
  if (!c) return error = "no live " + cls, false;
  Arg arg;
  // Word 0 is the command and word 1 the target, so an argument exists from three words on.
  // Without one, arg keeps its default state and goes to call_op like that.
  if (w.size() >= 3) {
    std::string a = ctx.rest(2);
    bool found = false;
    // The order decides between overloads, since the first kind that accepts the text wins. Text
    // comes after the numbers and Bool because it would take nearly anything: with both an Int and
    // a Text form, 3 should reach the Int one.
    for (ArgKind k : {ArgKind::Int, ArgKind::Float, ArgKind::Bool, ArgKind::Text, ArgKind::Object}) {
      if (!c->type().find_op(op, k)) continue;
      // Collects the failure of one attempt only. It stays out of error, because a later kind may
      // still fit.
      std::string e2;
      if (k == ArgKind::Object) {
        if (SceneObject* o = ctx.resolve(a, e2)) {
          arg = o;
          found = true;
          break;
        }
        continue;
      }
      // Text gets the raw words, so 12 stays the string "12" instead of turning into a number.
      // Other kinds get the parsed value, or the raw words when parsing yields a string; the
      // second call then offers the raw words as a string to kinds that refused the parsed value.
      if (arg_from_json(k,
                        k == ArgKind::Text           ? nlohmann::json(a)
                        : parse_value(a).is_string() ? nlohmann::json(a)
                                                     : parse_value(a),
                        arg, e2) ||
          arg_from_json(k, nlohmann::json(a), arg, e2)) {
        found = true;
        break;
      }
    }
    if (!found) return error = cls + "." + op + " takes no argument like \"" + a + "\"", false;
  }
  return call_op(c, op, arg, &error);
}

// Serves both set-field and expect-field, which share the target look-up and the value parsing;
// word 0 tells them apart.
bool cmd_set_field(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  const std::string& cmd = w[0];
  if (!ctx.need(2, error)) return false;
  Component* c = nullptr;
  const FieldInfo* f = nullptr;
  if (!ctx.field_target(w[1], c, f, error)) return false;
  nlohmann::json v = parse_value(ctx.rest(2));
  if (cmd == "set-field") {
    // References in the value are looked up by the script's own rule instead of the engine-wide
    // search. The lambda holds ctx by reference, which is fine as the resolver lives only for this
    // set call.
    EngineRefResolver r(e, [&ctx](const std::string& p, std::string& err) { return ctx.resolve(p, err); });
    if (!f->set(c, v, r, error)) return false;
    return true;
  }
  nlohmann::json got = f->get(c);
  if (!json_equal(got, v) && !(got.is_string() && v.is_string() && got == v)) {
    error = "expected " + show(v) + ", got " + show(got);
    return false;
  }
  return true;
}

bool cmd_focus(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  bool on;
  // The word is parsed only after the count check has passed, so w[1] exists. A message already in
  // error is kept; otherwise the usage text is filled in.
  if (!ctx.need(1, error) || !parse_script_bool(w[1], on))
    return error.empty() ? (error = "focus on|off", false) : false;
  e.set_application_focus(on);
  return true;
}

bool cmd_expect_log(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  std::string want = ctx.rest(1);
  if (!e.log().contains(want)) return error = "no debug log line contains \"" + want + "\"", false;
  return true;
}

// Clicks a button by its label and fails unless a button with that label took the click.
bool cmd_gui_click(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  if (!ctx.need(1, error)) return false;
  std::string label = ctx.rest(1);
  // Must come before the frame: Gui::button looks in the queue while the behaviours draw.
  e.gui().queue_click(label);
  ctx.frames(1);
  // Still readable after the pass, because the list is emptied only when the next pass begins.
  auto& clicked = e.gui().clicked_last_pass();
  if (std::find(clicked.begin(), clicked.end(), label) == clicked.end()) {
    error = "no GUI button \"" + label + "\" was drawn";
    return false;
  }
  return true;
}

// Initialising these constants is what registers the commands. Their values are never read, hence
// maybe_unused.
[[maybe_unused]] const bool cmd_load_registered_0 = register_script_command("load", ContextScriptCommand(cmd_load));
[[maybe_unused]] const bool cmd_expect_scene_registered_0 =
    register_script_command("expect-scene", ContextScriptCommand(cmd_expect_scene));
[[maybe_unused]] const bool cmd_call_registered_0 = register_script_command("call", ContextScriptCommand(cmd_call));
[[maybe_unused]] const bool cmd_set_field_registered_0 =
    register_script_command("set-field", ContextScriptCommand(cmd_set_field));
// The same function under a second name; it compares word 0 with "set-field", so that spelling
// must match the registered one.
[[maybe_unused]] const bool cmd_set_field_registered_1 =
    register_script_command("expect-field", ContextScriptCommand(cmd_set_field));
[[maybe_unused]] const bool cmd_focus_registered_0 = register_script_command("focus", ContextScriptCommand(cmd_focus));
[[maybe_unused]] const bool cmd_expect_log_registered_0 =
    register_script_command("expect-log", ContextScriptCommand(cmd_expect_log));
[[maybe_unused]] const bool cmd_gui_click_registered_0 =
    register_script_command("gui-click", ContextScriptCommand(cmd_gui_click));

[[maybe_unused]] const bool back_registered =
    register_script_command("back", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      // Here args holds only the words after the command, unlike ctx.words(), where index 0 is the
      // command itself.
      if (!args.empty()) return error = "back takes no arguments", false;
      // Stays set until Input::end_frame clears it, so one frame sees the press.
      e.input().back_pressed = true;
      return true;
    });

// A key tapped: it goes down in the next frame's input, as a quick press on the keyboard does.
[[maybe_unused]] const bool key_registered =
    register_script_command("key", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      if (args.size() != 1 || args[0].empty())
        return error = "expected key NAME (as \"return\", \"down\", \"w\")", false;
      // Only the down edge is set, not keys_held: get_key_down answers true for a frame while
      // get_key stays as it was.
      e.input().keys_down[args[0]] = true;
      // Set as a real key press would set it, so that wording chosen by input device follows the
      // script too.
      e.input().last_input = InputKind::Keyboard;
      return true;
    });

[[maybe_unused]] const bool run_key_registered =
    register_script_command("run-key", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      if (args.size() != 1 || (args[0] != "down" && args[0] != "up")) return error = "expected run-key down|up", false;
      // Lasts until the other form is given, as end_frame does not clear run_held; the pressed and
      // released edges come from comparing it with the previous frame.
      e.input().run_held = args[0] == "down";
      return true;
    });

}  // namespace
}  // namespace platform
