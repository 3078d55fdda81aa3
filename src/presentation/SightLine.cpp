// Sight lines for the cameras: a segment swept against the solid static boxes of the scene.
#include "presentation/SightLine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace presentation {

using platform::Vec3;

platform::Camera* active_camera(const platform::Engine& engine) {
  platform::Camera* best = nullptr;
  for (platform::Camera* c : engine.find_objects_of_type<platform::Camera>())
    if (c->enabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

namespace {

bool is_under(const platform::SceneObject* o, const platform::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// Bodies that move (the player, driven cars) carry a Rigidbody on themselves or an ancestor.
bool is_moving_body(const platform::SceneObject* o) {
  for (; o; o = o->parent())
    if (o->get_component<platform::Rigidbody>()) return true;
  return false;
}

// Entry distance of the segment origin + dir * t, t in [0, 1], into the box; nullopt on a miss.
// A start inside the box counts as a hit at 0.
std::optional<float> segment_box(Vec3 origin, Vec3 dir, Vec3 mn, Vec3 mx) {
  float t0 = 0, t1 = 1;
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {mn.x, mn.y, mn.z}, hi[3] = {mx.x, mx.y, mx.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

}  // namespace

// The boxes grow by the radius (a rounded-box sweep taken as a box: a little early at edges,
// which for a camera only means pulling in a few centimetres sooner).
std::optional<float> first_solid_hit(const platform::Engine& engine, Vec3 from, Vec3 to, float radius,
                                     const platform::SceneObject* ignore) {
  const Vec3 dir = to - from;
  const float length = dir.length();
  std::optional<float> best;
  for (const platform::BoxCollider* c : engine.find_objects_of_type<platform::BoxCollider>()) {
    if (!c->enabled() || c->isTrigger) continue;
    const platform::SceneObject* o = c->object();
    if ((ignore && is_under(o, ignore)) || is_moving_body(o)) continue;
    const Vec3 grow{radius, radius, radius};
    if (auto t = segment_box(from, dir, c->world_min() - grow, c->world_max() + grow))
      if (!best || *t * length < *best) best = *t * length;
  }
  return best;
}

Vec3 bounds_centre(const platform::SceneObject& object) {
  if (const auto* c = object.get_component<platform::BoxCollider>()) return (c->world_min() + c->world_max()) * 0.5f;
  return object.position();
}

bool projects_into_view(platform::Engine& engine, const platform::Camera& camera, Vec3 point) {
  const platform::SceneObject& eye = *camera.object();
  const Vec3 d = point - eye.position();
  const platform::Quat r = eye.rotation();
  const float z = platform::dot(d, r * Vec3::forward());
  if (z < std::max(camera.nearClip, 0.01f) || z > camera.farClip) return false;
  const auto& in = engine.input();
  const float aspect = in.screen_height > 0 ? static_cast<float>(in.screen_width) / in.screen_height : 16.0f / 9;
  const float tan_y = std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * platform::kDegToRad * 0.5f);
  const float x = platform::dot(d, r * Vec3::right()), y = platform::dot(d, r * Vec3{0, 1, 0});
  return std::fabs(x) <= z * tan_y * aspect && std::fabs(y) <= z * tan_y;
}

}  // namespace presentation
