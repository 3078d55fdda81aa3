// Self-framing cutaway camera; see CutawayCamera.h.
#include "presentation/CutawayCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "presentation/SightLine.h"

using platform::Vec3;

void CutawayCamera::reflect(platform::TypeBuilder<CutawayCamera>& t) {
  t.field("People", &CutawayCamera::People);
  t.field("Subjects", &CutawayCamera::Subjects);
  t.field("Elevation", &CutawayCamera::Elevation);
  t.field("Room", &CutawayCamera::Room);
  t.field("Letterbox", &CutawayCamera::Letterbox);
  t.field("CameraRadius", &CutawayCamera::CameraRadius);
  t.field("FloorHeight", &CutawayCamera::FloorHeight);
  t.field("CeilingHeight", &CutawayCamera::CeilingHeight);
}
TORVANE_REGISTER(CutawayCamera)

namespace {

struct Box {
  Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
  bool empty() const { return min.x > max.x; }
  void add(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
};

// What a subject takes up: its collider grown by what a collider leaves out (a car's roof and
// wheels stand out of its box), else a metre around its position.
void add_bounds(Box& box, const platform::SceneObject& o) {
  if (const auto* c = o.get_component<platform::BoxCollider>(); c && c->enabled()) {
    Vec3 lo, hi;
    c->world_bounds(lo, hi);
    box.add(lo - Vec3{0, 0.3f, 0});
    box.add(hi + Vec3{0, 0.4f, 0});
  } else {
    box.add(o.position() - Vec3{0.5f, 0.5f, 0.5f});
    box.add(o.position() + Vec3{0.5f, 0.5f, 0.5f});
  }
}

}  // namespace

void CutawayCamera::awake() {
  // The scene's placement says which side the shot is meant from; the subjects are not known yet,
  // so the side is taken from the camera's heading: it looks along it, so it stands opposite.
  const Vec3 f = object()->forward();
  authored_yaw_ = std::atan2(-f.x, -f.z) * platform::kRadToDeg;
  elevation_ = Elevation;
  yaw_ = authored_yaw_;
}

void CutawayCamera::on_enable() {
  yaw_ = authored_yaw_;
  elevation_ = Elevation;
  reframe();
}

void CutawayCamera::late_update() {
  reframe();
}

bool CutawayCamera::rides_along() const {
  for (const auto* list : {&People, &Subjects})
    for (const auto& s : *list)
      if (s && (s.get() == object() || s->is_descendant_of(object()))) return true;
  return false;
}

void CutawayCamera::reframe() {
  if (rides_along()) {
    if (!place()) search();
    return;
  }
  if (!frame_shot(shot_)) return;  // any place will do
  // The solids as of this frame's poses: a query would see the same.
  const uint64_t solids = platform::PhysicsWorld::of(engine()).solids_version();
  const uint64_t structure = engine().structure_version();
  write_key(shot_);
  if (memo_.valid && memo_.solids == solids && memo_.structure == structure && memo_.objects == objects_ &&
      memo_.key == key_) {
    yaw_ = memo_.yaw;
    elevation_ = memo_.elevation;
    eye_ = memo_.eye;
    turn_ = memo_.turn;
    object()->set_position(eye_);
    object()->set_rotation(turn_);
    return;
  }
  if (!place(shot_)) search();
  memo_.valid = true;
  memo_.solids = solids;
  memo_.structure = structure;
  memo_.objects.swap(objects_);
  memo_.key.swap(key_);
  memo_.yaw = yaw_;
  memo_.elevation = elevation_;
  memo_.eye = eye_;
  memo_.turn = turn_;
}

void CutawayCamera::write_key(const Shot& shot) {
  std::vector<uint32_t>& k = key_;
  k.clear();
  const auto put = [&k](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    k.push_back(bits);
  };
  const auto put3 = [&put](Vec3 v) {
    put(v.x);
    put(v.y);
    put(v.z);
  };
  put3(shot.centre);
  put(shot.fit);
  put(shot.visible);
  put(yaw_);
  put(elevation_);
  put(authored_yaw_);
  put(Elevation);
  put(CameraRadius);
  put(FloorHeight);
  put(CeilingHeight);
  put(shot.camera->fieldOfView);
  put(shot.camera->nearClip);
  put(shot.camera->farClip);
  const auto& in = engine().input();
  k.push_back(static_cast<uint32_t>(in.screen_width));
  k.push_back(static_cast<uint32_t>(in.screen_height));
  objects_.clear();
  objects_.push_back(shot.camera);
  const platform::SceneObject* parent = object()->parent();
  objects_.push_back(parent);
  if (parent) {
    put3(parent->position());
    const platform::Quat r = parent->rotation();
    put(r.x);
    put(r.y);
    put(r.z);
    put(r.w);
    put3(parent->lossy_scale());
  }
  for (const presentation::Subject& person : shot.people) {
    objects_.push_back(person.self);
    put3(person.feet);
    put(person.height);
    put(person.radius);
  }
}

bool CutawayCamera::place() {
  Shot shot;
  return !frame_shot(shot) || place(shot);
}

bool CutawayCamera::frame_shot(Shot& shot) const {
  const auto* camera = object()->get_component<platform::Camera>();
  if (!camera) return false;
  Box box;
  for (const auto& s : Subjects)
    if (s && s->active_in_hierarchy()) add_bounds(box, *s);
  std::vector<presentation::Subject>& people = shot.people;
  people.clear();
  for (const auto& p : People) {
    if (!p || !p->active_in_hierarchy()) continue;
    people.push_back(presentation::subject_of(*p));
    box.add(people.back().feet - Vec3{0.4f, 0, 0.4f});
    box.add(people.back().feet + Vec3{0.4f, people.back().height + 0.1f, 0.4f});
  }
  if (box.empty()) return false;
  const Vec3 centre = (box.min + box.max) * 0.5f;
  const Vec3 size = box.max - box.min;
  const float half_height = size.y * 0.5f, ground_radius = std::sqrt(size.x * size.x + size.z * size.z) * 0.5f;
  const auto& in = engine().input();
  const float aspect = in.screen_height > 0 ? static_cast<float>(in.screen_width) / in.screen_height : 16.0f / 9;
  const float visible = std::clamp(1 - Letterbox, 0.1f, 1.0f);
  const float tan_v = std::tan(std::clamp(camera->fieldOfView, 5.0f, 120.0f) * 0.5f * platform::kDegToRad);
  // Near enough that the subjects fill the frame's height or width, as far as their depth needs.
  const float fit = std::max(half_height / (tan_v * visible), ground_radius / (tan_v * aspect)) * Room + ground_radius;
  shot.camera = camera;
  shot.centre = centre;
  shot.fit = fit;
  shot.visible = visible;
  return true;
}

bool CutawayCamera::place(const Shot& shot) {
  const auto* camera = shot.camera;
  const std::vector<presentation::Subject>& people = shot.people;
  const Vec3 centre = shot.centre;
  const float fit = shot.fit, visible = shot.visible;
  const presentation::PlacementRules rules{CameraRadius, 0, FloorHeight, CeilingHeight};
  const platform::SceneObject* first = people.empty() ? nullptr : people.front().self;
  // Further out when the near frame cuts someone off.
  for (float further : {1.0f, 1.2f, 1.45f}) {
    const presentation::Orbit o{yaw_, elevation_, fit * further};
    const Vec3 eye = presentation::orbit_point(centre, o);
    eye_ = eye;
    turn_ = platform::Quat::look_rotation(centre - eye);
    object()->set_position(eye);
    object()->set_rotation(turn_);
    if (presentation::clear_distance(engine(), centre, o, rules, first) < o.distance - 1e-3f ||
        presentation::is_inside_solid(engine(), eye))
      return false;
    bool all_seen = true;
    for (const presentation::Subject& person : people)
      all_seen = all_seen && presentation::sees_whole(engine(), eye, person) &&
                 presentation::frames_whole(engine(), *camera, person, visible);
    if (all_seen) return true;
  }
  return false;
}

void CutawayCamera::search() {
  // The shot is the same from every side, unless something in it moves with the camera.
  const bool rides_along = this->rides_along();
  Shot shot;
  const bool framed = frame_shot(shot);
  auto try_here = [&] {
    if (rides_along) return place();
    return !framed || place(shot);
  };
  // Costs in degrees: higher is cheaper than round to another side.
  float best_cost = 1e9f, best_yaw = authored_yaw_, best_elevation = Elevation;
  for (float aside = 0; aside <= 180; aside += 15) {
    for (float sign : {1.0f, -1.0f}) {
      if (aside == 0 && sign < 0) continue;
      for (float up : {0.f, 10.f, -10.f, 20.f, 30.f, 45.f}) {
        const float cost = aside + std::fabs(up) * 0.7f;
        if (cost >= best_cost) continue;
        yaw_ = authored_yaw_ + sign * aside;
        elevation_ = std::clamp(Elevation + up, 0.0f, 75.0f);
        if (!try_here()) continue;
        best_cost = cost;
        best_yaw = yaw_;
        best_elevation = elevation_;
      }
    }
  }
  yaw_ = best_yaw;
  elevation_ = best_elevation;
  place();
}
