// The scenario-script commands of the store and the device:
//   set-int K N, set-string K TEXT, expect-int K N, expect-has-key K true|false, network on|off,
//   dump (the store and every live behaviour's fields as one "dump" event)
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/core/script_commands.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"

namespace platform {
namespace {

// Lets scenario scripts change and check stored values, switch the network and record a dump of
// the state. Each command reaches the engine through its context, finds its arguments from
// words()[1] on, and reports failure by returning false with a message in `error`. need() comes
// before any argument is indexed, since a script line may be too short. The constants at the end
// tie the script names to these functions.
bool cmd_set_int(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  // std::stoi throws both for a word like "abc" and for 3000000000, which does not fit an int;
  // either becomes the same script error.
  try {
    e.store().set_int(w[1], std::stoi(w[2]));
  } catch (...) {
    return error = "expected a whole number", false;
  }
  return true;
}

bool cmd_set_string(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  e.store().set_string(w[1], ctx.rest(2));
  return true;
}

bool cmd_expect_int(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  int got = e.store().get_int(w[1]);
  // Compared as text, so "7" matches a stored 7 but "07" does not. The stores in
  // settings_store.cpp read a missing key or a string value as 0, so expecting 0 does not prove
  // the key exists; expect-has-key does.
  if (std::to_string(got) != w[2]) return error = "expected " + w[2] + ", got " + std::to_string(got), false;
  return true;
}

bool cmd_expect_has_key(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  bool want;
  if (!parse_script_bool(w[2], want)) return error = "expected true or false", false;
  bool got = e.store().has_key(w[1]);
  if (got != want) return error = std::string("key ") + (got ? "exists" : "is missing"), false;
  return true;
}

bool cmd_network(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  bool on;
  if (!ctx.need(1, error) || !parse_script_bool(w[1], on))
    return error.empty() ? (error = "network on|off", false) : false;
  // The two setters take opposite senses: "network off" passes false here and true to the web
  // client.
  e.device().set_reachable(on);
  e.web().set_offline(!on);
  return true;
}

bool cmd_dump(ScriptContext& ctx, std::string&) {
  Engine& e = ctx.engine();
  nlohmann::json store = nlohmann::json::object();
  for (auto& [k, v] : e.store().entries()) store[k] = v;
  nlohmann::json fields = nlohmann::json::object();
  e.for_each_behaviour([&](Behaviour& b) {
    nlohmann::json f = nlohmann::json::object();
    for (const FieldInfo* fi : b.type().all_fields()) f[fi->name] = fi->get(&b);
    // The type name goes in front of the path so that behaviours of different types on one object
    // get separate entries.
    fields[b.type().name + " " + b.object()->path()] = f;
  });
  e.events().record("dump", {{"store", store}, {"fields", fields}, {"scene", e.active_scene().name}});
  return true;
}

// These constants exist for their initialisers, which register the commands during static
// initialisation; nothing reads the values, hence maybe_unused.
[[maybe_unused]] const bool cmd_set_int_registered_0 =
    register_script_command("set-int", ContextScriptCommand(cmd_set_int));
[[maybe_unused]] const bool cmd_set_string_registered_0 =
    register_script_command("set-string", ContextScriptCommand(cmd_set_string));
[[maybe_unused]] const bool cmd_expect_int_registered_0 =
    register_script_command("expect-int", ContextScriptCommand(cmd_expect_int));
[[maybe_unused]] const bool cmd_expect_has_key_registered_0 =
    register_script_command("expect-has-key", ContextScriptCommand(cmd_expect_has_key));
[[maybe_unused]] const bool cmd_dump_registered_0 = register_script_command("dump", ContextScriptCommand(cmd_dump));
[[maybe_unused]] const bool cmd_network_registered_0 =
    register_script_command("network", ContextScriptCommand(cmd_network));

}  // namespace
}  // namespace platform
