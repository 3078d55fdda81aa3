// The scenario-script command of what the camera sees:
//   expect-in-view T true|false   the centre of T's collider, or its position, is inside the active
//                                 camera's frame with no solid collider in between
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "presentation/SightLine.h"

namespace {

using namespace platform;

bool cmd_expect_in_view(ScriptContext& ctx, std::string& error) {
  Engine& e = ctx.engine();
  const std::vector<std::string>& w = ctx.words();
  if (!ctx.need(2, error)) return false;
  bool want;
  if (!parse_script_bool(w[2], want)) return error = "expected true or false", false;
  SceneObject* o = ctx.resolve(w[1], error);
  if (!o) return false;
  Camera* camera = platform::Camera::active(e);
  if (!camera) return error = "no active camera", false;
  const Vec3 centre = presentation::bounds_centre(*o);
  const bool framed = o->active_in_hierarchy() && presentation::projects_into_view(e, *camera, centre);
  const Vec3 eye = camera->object()->position();
  const bool hidden =
      framed && (presentation::is_inside_solid(e, eye) || presentation::first_solid_hit(e, eye, centre, 0, o));
  const bool got = framed && !hidden;
  if (got != want)
    return error = o->path() +
                   (got      ? " is in view of "
                    : hidden ? " is hidden from "
                             : " is out of the frame of ") +
                   camera->object()->path(),
           false;
  return true;
}

[[maybe_unused]] const bool cmd_expect_in_view_registered_0 =
    platform::register_script_command("expect-in-view", platform::ContextScriptCommand(cmd_expect_in_view));

}  // namespace
