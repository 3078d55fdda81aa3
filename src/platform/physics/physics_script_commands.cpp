// The scenario-script commands that move the player:
//   enter T, enter-first NAME [under T], leave, move X Z SECONDS, expect-position T X Y Z TOL
#include <cmath>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/physics/collider.h"
#include "platform/services/device.h"

namespace platform {
namespace {

// Drives the player through the live scene for scripted runs. Entering shifts the player until its
// box centre meets the zone's, and leaving restores the position that the first enter stored in
// ctx.position_before_enter. Neither runs a frame, so trigger contacts show up only once a later
// physics step has run. Moving holds the input axes while frames pass, and the position check
// compares without changing anything.
constexpr double kFrame = 1.0 / 60;  // the runners' fixed clock
constexpr double kFarAway = 1e6;     // metres: any position in a scene is nearer

// Depth-first, parent before children. An inactive object rules out its whole subtree, but a name
// match without an enabled box does not end the search: its children are still tried.
SceneObject* first_enterable(SceneObject* o, const std::string& name) {
  if (!o->active_self()) return nullptr;
  if (o->name() == name) {
    auto* c = o->get_component<BoxCollider>();
    // active_self was checked only from the starting object down; this also catches an inactive
    // ancestor above it.
    if (c && c->enabled() && o->active_in_hierarchy()) return o;
  }
  for (SceneObject* c : o->children())
    if (SceneObject* f = first_enterable(c, name)) return f;
  return nullptr;
}

bool cmd_enter(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  const std::string& cmd = w[0];
  if (!ctx.need(1, error)) return false;
  SceneObject* zone = nullptr;
  if (cmd == "enter") {
    zone = ctx.resolve(ctx.rest(1), error);
    if (!zone) return false;
  } else {
    SceneObject* under = nullptr;
    if (w.size() >= 4 && w[2] == "under") {
      under = ctx.resolve(w[3], error);
      if (!under) return false;
    }
    if (under) {
      zone = first_enterable(under, w[1]);
    } else {
      for (SceneObject* r : e.roots())
        if ((zone = first_enterable(r, w[1]))) break;
    }
    if (!zone) return error = "no active \"" + w[1] + "\" with an enabled collider", false;
  }
  auto* zc = zone->get_component<BoxCollider>();
  if (!zc) return error = zone->path() + " has no BoxCollider", false;
  SceneObject* player = e.find_with_tag("Player");
  if (!player) return error = "no active object tagged \"Player\"", false;
  // The player's own box wins; one on a child is the fallback.
  auto* pc = player->get_component<BoxCollider>();
  if (!pc) pc = player->get_component_in_children<BoxCollider>();
  if (!pc) return error = "the player has no BoxCollider", false;
  // Only the first enter stores the position. Entering A and then B without leaving still returns
  // the player to where it stood before A.
  if (!ctx.position_before_enter) ctx.position_before_enter = player->position();
  Vec3 zone_centre = (zc->world_min() + zc->world_max()) * 0.5f;
  Vec3 player_centre = (pc->world_min() + pc->world_max()) * 0.5f;
  // The shift is taken between box centres because the player's box may sit off its origin. With
  // the zone centre at (10, 0, 5), the player's box centre at (2, 1, 0) and its position (2, 0,
  // 0), the shift is (8, -1, 5) and the player lands at (10, -1, 5).
  player->set_position(player->position() + (zone_centre - player_centre));
  return true;
}

bool cmd_leave(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  SceneObject* player = e.find_with_tag("Player");
  if (!player) return error = "no active object tagged \"Player\"", false;
  // Back to where the player stood before the first enter: outside every zone it entered.
  player->set_position(ctx.position_before_enter ? *ctx.position_before_enter : player->position() + Vec3{0, -1000, 0});
  // Forgotten so that the next enter stores a new position; a second leave in a row moves the
  // player 1000 down instead.
  ctx.position_before_enter.reset();
  return true;
}

bool cmd_move(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  // The joystick held at (X, Z) for that long, as the player's thumb would (or the arrow keys).
  if (!ctx.need(3, error)) return false;
  double x = 0, z = 0, s = 0;
  if (!parse_script_number(w[1], -1, 1, x, error) || !parse_script_number(w[2], -1, 1, z, error) ||
      !parse_script_seconds(w[3], s, error))
    return false;
  auto& axes = e.input().axes;
  axes["Horizontal"] = static_cast<float>(x);
  axes["Vertical"] = static_cast<float>(z);
  // Rounded to whole frames: 0.5 s gives 30, while 0.005 s gives 0.
  const bool ran = ctx.frames(std::lround(s / kFrame));
  // Released before the result is looked at, so an interrupted move does not leave the stick held.
  axes["Horizontal"] = axes["Vertical"] = 0;
  // A cut-short run still counts as success when the script was stopped or the device asked to
  // quit.
  if (!ran) return ctx.stopped() || e.device().quit_requested();
  return ctx.check_load_errors(error);
}

bool cmd_expect_position(ScriptContext& ctx, std::string& error) {
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(5, error)) return false;
  SceneObject* o = ctx.resolve(w[1], error);
  if (!o) return false;
  double c[3], tol = 0;
  for (int i = 0; i < 3; ++i)
    if (!parse_script_number(w[2 + i], -kFarAway, kFarAway, c[i], error)) return false;
  if (!parse_script_number(w[5], 0, kFarAway, tol, error)) return false;
  const Vec3 want{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  const Vec3 got = o->position();
  const float off = (got - want).length();
  // Straight-line distance, limit included: an object 3 off in x and 4 off in z is 5 away, which
  // passes with a tolerance of 5.
  if (off > tol) {
    std::ostringstream msg;
    msg << o->path() << " is at (" << got.x << ", " << got.y << ", " << got.z << "), " << off << " m away";
    return error = msg.str(), false;
  }
  return true;
}

// Both enter commands share one handler, which tells them apart by the first word.
[[maybe_unused]] const bool cmd_enter_registered_0 = register_script_command("enter", ContextScriptCommand(cmd_enter));
[[maybe_unused]] const bool cmd_enter_registered_1 =
    register_script_command("enter-first", ContextScriptCommand(cmd_enter));
[[maybe_unused]] const bool cmd_leave_registered_0 = register_script_command("leave", ContextScriptCommand(cmd_leave));
[[maybe_unused]] const bool cmd_move_registered_0 = register_script_command("move", ContextScriptCommand(cmd_move));
[[maybe_unused]] const bool cmd_expect_position_registered_0 =
    register_script_command("expect-position", ContextScriptCommand(cmd_expect_position));

}  // namespace
}  // namespace platform
