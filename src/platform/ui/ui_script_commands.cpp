// The scenario-script commands of the widgets:
//   click T, press T, release T, expect-text T "TEXT", expect-active T true|false,
//   expect-interactable T true|false
#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/ui/ui.h"

namespace platform {
namespace {

// Lets scenario scripts drive widgets and check their state. Each handler checks the word count,
// resolves the target object, looks up the component it needs where there is one, and then acts or
// compares. A failure assigns the message to error and returns false through the comma operator.
// Two handlers serve two commands each and tell them apart by the first word, so the names
// registered at the end must match the strings compared inside.
bool cmd_click(ScriptContext& ctx, std::string& error) {
  if (!ctx.need(1, error)) return false;
  SceneObject* o = ctx.resolve(ctx.rest(1), error);
  if (!o) return false;
  auto* b = o->get_component<Button>();
  if (!b) return error = o->path() + " has no Button", false;
  if (!o->active_in_hierarchy()) return error = o->path() + " is not active", false;
  if (!b->interactable) return error = o->path() + " is not interactable", false;
  // These checks cover the conditions click() tests itself, so that each refusal gets its own
  // message instead of a bare false.
  if (!b->enabled()) return error = o->path() + ": its Button is disabled", false;
  b->click();
  return true;
}

bool cmd_press(ScriptContext& ctx, std::string& error) {
  const std::vector<std::string>& w = ctx.words();
  const std::string& cmd = w[0];
  if (!ctx.need(1, error)) return false;
  SceneObject* o = ctx.resolve(ctx.rest(1), error);
  if (!o) return false;
  auto* p = o->get_component<PointerEvents>();
  if (!p) return error = o->path() + " has no PointerEvents", false;
  if (cmd == "press") {
    if (!o->active_in_hierarchy()) return error = o->path() + " is not active", false;
    p->press();
  } else {
    // Release has no active check, so a widget hidden while held can still be let go. Without an
    // earlier press it does nothing and the command still succeeds.
    p->release();
  }
  return true;
}

bool cmd_expect_text(ScriptContext& ctx, std::string& error) {
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  SceneObject* o = ctx.resolve(w[1], error);
  if (!o) return false;
  auto* t = o->get_component<Text>();
  if (!t) return error = o->path() + " has no Text", false;
  if (t->text() != w[2]) return error = "expected \"" + w[2] + "\", got \"" + t->text() + "\"", false;
  return true;
}

bool cmd_expect_active(ScriptContext& ctx, std::string& error) {
  const std::vector<std::string>& w = ctx.words();
  const std::string& cmd = w[0];
  if (!ctx.need(2, error)) return false;
  bool want;
  // want has no value until the parse succeeds, so a failure must return here.
  if (!parse_script_bool(w[2], want)) return error = "expected true or false", false;
  SceneObject* o = ctx.resolve(w[1], error);
  if (!o) return false;
  bool got;
  if (cmd == "expect-active") {
    // Reads the object's own switch, not its ancestors': true is met even under an inactive
    // parent, where click would refuse.
    got = o->active_self();
  } else {
    auto* b = o->get_component<Button>();
    if (!b) return error = o->path() + " has no Button", false;
    got = b->interactable;
  }
  if (got != want)
    return error = std::string("expected ") + (want ? "true" : "false") + ", got " + (got ? "true" : "false"), false;
  return true;
}

// The constants exist for their initializers, which register the commands during static
// initialization; nothing reads them afterwards.
[[maybe_unused]] const bool cmd_click_registered_0 = register_script_command("click", ContextScriptCommand(cmd_click));
[[maybe_unused]] const bool cmd_press_registered_0 = register_script_command("press", ContextScriptCommand(cmd_press));
[[maybe_unused]] const bool cmd_press_registered_1 =
    register_script_command("release", ContextScriptCommand(cmd_press));
[[maybe_unused]] const bool cmd_expect_text_registered_0 =
    register_script_command("expect-text", ContextScriptCommand(cmd_expect_text));
[[maybe_unused]] const bool cmd_expect_active_registered_0 =
    register_script_command("expect-active", ContextScriptCommand(cmd_expect_active));
[[maybe_unused]] const bool cmd_expect_active_registered_1 =
    register_script_command("expect-interactable", ContextScriptCommand(cmd_expect_active));

}  // namespace
}  // namespace platform
