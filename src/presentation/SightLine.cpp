// Sight lines for the cameras: a segment swept against the solid static boxes of the scene.
#include "presentation/SightLine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace presentation {

using platform::Vec3;

namespace {

bool is_under(const platform::SceneObject* o, const platform::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

// The physics world's sweep; its solids are the ones the mechanic cannot walk through. Solids
// that hold `from` are skipped (a camera inside a wall still sees out of it). Meeting `ignore`
// first means the way to it is clear.
std::optional<float> first_solid_hit(platform::Engine& engine, Vec3 from, Vec3 to, float radius,
                                     const platform::SceneObject* ignore) {
  const Vec3 d = to - from;
  const float length = d.length();
  if (length < 1e-5f) return std::nullopt;
  platform::SweepHit hit;
  if (!platform::PhysicsWorld::of(engine).sphere_cast(from, d * (1.0f / length), radius, length, &hit))
    return std::nullopt;
  if (ignore && hit.collider && is_under(hit.collider->object(), ignore)) return std::nullopt;
  return hit.distance;
}

bool is_inside_solid(platform::Engine& engine, Vec3 p) {
  return platform::PhysicsWorld::of(engine).inside_solid(p);
}

Vec3 bounds_centre(const platform::SceneObject& object) {
  if (const auto* c = object.get_component<platform::BoxCollider>()) {
    Vec3 lo, hi;
    c->world_bounds(lo, hi);
    return (lo + hi) * 0.5f;
  }
  return object.position();
}

bool projects_into_view(platform::Engine& engine, const platform::Camera& camera, Vec3 point, float visible_height) {
  const platform::SceneObject& eye = *camera.object();
  const Vec3 d = point - eye.position();
  const platform::Quat r = eye.rotation();
  const float z = platform::dot(d, r * Vec3::forward());
  if (z < std::max(camera.nearClip, 0.01f) || z > camera.farClip) return false;
  const auto& in = engine.input();
  const float aspect = in.screen_height > 0 ? static_cast<float>(in.screen_width) / in.screen_height : 16.0f / 9;
  const float tan_y = std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * platform::kDegToRad * 0.5f);
  const float x = platform::dot(d, r * Vec3::right()), y = platform::dot(d, r * Vec3{0, 1, 0});
  return std::fabs(x) <= z * tan_y * aspect && std::fabs(y) <= z * tan_y * visible_height;
}

}  // namespace presentation
