// What the cameras can see: the active camera, whether a point is in its view, and what solid
// scenery stands on a line between two points.
#pragma once
#include <optional>

#include "platform/core/camera.h"
#include "platform/core/math.h"

namespace platform {
class Engine;
class SceneObject;
}  // namespace platform

namespace presentation {

// Distance from `from` towards `to` at which a sphere of `radius` (metres) first touches a solid
// static collider (enabled, not a trigger, on no moving body); nullopt when the way is clear.
// Colliders on `ignore` or below it do not count.
std::optional<float> first_solid_hit(platform::Engine& engine, platform::Vec3 from, platform::Vec3 to, float radius = 0,
                                     const platform::SceneObject* ignore = nullptr);

// True when `point` lies inside a solid static collider (a camera there sees only that solid).
bool is_inside_solid(platform::Engine& engine, platform::Vec3 point);

// The point an object is judged by: the centre of its collider, else its position (shapes are drawn
// centred on it).
platform::Vec3 bounds_centre(const platform::SceneObject& object);

// True when `point` projects inside the camera's view (screen aspect from the engine's input)
// and in front of its near plane. `visible_height` is the share of the frame's height the player
// sees (less under a cutscene's letterbox bars), about its middle.
bool projects_into_view(platform::Engine& engine, const platform::Camera& camera, platform::Vec3 point,
                        float visible_height = 1);

}  // namespace presentation
