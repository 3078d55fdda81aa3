// Camera spots that keep a person whole in view; see CameraPlacement.h.
#include "presentation/CameraPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assets/mesh_primitive.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "presentation/SightLine.h"

namespace presentation {

using platform::Vec3;

// Finds camera spots from which a person is seen whole, and checks spots already in use. A person
// is measured into a Subject, from the box collider if there is one, else the drawn shape, else
// the bare position. best_orbit then tries directions around the subject's middle, shortens each
// with clear_distance and accepts only spots that pass keeps. PlacementMemo wraps keeps and
// best_orbit and reuses recent answers until the engine, its solids or its structure change.
// frames_whole is a separate test of what a given camera projects into view.
Subject subject_of(const platform::SceneObject& person) {
  Subject s;
  s.self = &person;
  if (const auto* box = person.get_component<platform::BoxCollider>()) {
    Vec3 lo, hi;
    box->world_bounds(lo, hi);
    s.feet = {(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
    s.height = std::max(hi.y - lo.y, 0.1f);
  } else if (const auto* shape = person.get_component<platform::MeshPrimitive>()) {
    // Drawn centred on its position; a cap or hair stands a little above the body's shape.
    const float h = std::fabs(shape->size.y * person.lossy_scale().y);
    s.feet = person.position() - Vec3{0, h * 0.5f, 0};
    // A shape 1.7 high puts the feet 0.85 below the position and gives a height of about 1.8.
    s.height = std::max(h * 1.06f, 0.1f);
  } else {
    s.feet = person.position();
  }
  return s;
}

// Yaw 0 points along +z and yaw 90 along +x. Yaw 90, elevation 30 and distance 2 give an offset of
// about (1.73, 1, 0).
Vec3 orbit_point(Vec3 centre, const Orbit& o) {
  const float yaw = o.yaw * platform::kDegToRad, up = o.elevation * platform::kDegToRad;
  const float level = std::cos(up) * o.distance;
  return centre + Vec3{std::sin(yaw) * level, std::sin(up) * o.distance, std::cos(yaw) * level};
}

Orbit orbit_of(Vec3 centre, Vec3 point) {
  const Vec3 d = point - centre;
  Orbit o;
  o.distance = d.length();
  // Too close to have a direction: the angles keep their defaults and the division below is
  // avoided.
  if (o.distance < 1e-6f) return o;
  o.yaw = std::atan2(d.x, d.z) * platform::kRadToDeg;
  // Rounding can push the ratio just past 1, where asin gives NaN.
  o.elevation = std::asin(std::clamp(d.y / o.distance, -1.0f, 1.0f)) * platform::kRadToDeg;
  return o;
}

float clear_distance(platform::Engine& engine, Vec3 centre, const Orbit& o, const PlacementRules& rules,
                     const platform::SceneObject* self) {
  const Vec3 end = orbit_point(centre, o);
  float allowed = o.distance;
  if (auto hit = first_solid_hit(engine, centre, end, rules.camera_radius, self)) allowed = std::min(allowed, *hit);
  // The floor and the ceiling are planes the camera's sphere stays between.
  const float dy = end.y - centre.y;
  const float lowest = rules.floor + rules.camera_radius, highest = rules.ceiling - rules.camera_radius;
  // Shortens the ray in proportion to the height available. With the centre at 1, lowest 0.2, a
  // drop of 1.6 and distance 2, it allows 2 * 0.8 / 1.6 = 1. A centre already below the limit
  // allows 0.
  if (dy < 0 && end.y < lowest) allowed = std::min(allowed, o.distance * std::max(0.0f, centre.y - lowest) / -dy);
  if (dy > 0 && end.y > highest) allowed = std::min(allowed, o.distance * std::max(0.0f, highest - centre.y) / dy);
  return std::max(allowed, 0.0f);
}

bool sees_whole(platform::Engine& engine, Vec3 eye, const Subject& subject) {
  for (int i = 0; i < 3; ++i)
    if (first_solid_hit(engine, eye, subject.point(i), 0, subject.self)) return false;
  return true;
}

// Plain comparisons come before the physics queries. The small tolerances keep rounding from
// rejecting a spot that clear_distance placed exactly on a limit.
bool keeps(platform::Engine& engine, Vec3 eye, const Subject& subject, const PlacementRules& rules) {
  const Vec3 centre = subject.middle();
  if ((eye - centre).length() < rules.min_distance - 1e-3f) return false;
  if (eye.y < rules.floor + rules.camera_radius - 1e-3f || eye.y > rules.ceiling - rules.camera_radius + 1e-3f)
    return false;
  if (is_inside_solid(engine, eye)) return false;
  // Slightly thinner than the sphere clear_distance sweeps, so a spot stopped right at a wall is
  // not refused for touching it.
  if (first_solid_hit(engine, centre, eye, rules.camera_radius * 0.9f, subject.self)) return false;
  return sees_whole(engine, eye, subject);
}

std::optional<Orbit> best_orbit(platform::Engine& engine, const Subject& subject, const Orbit& wanted,
                                const PlacementRules& rules) {
  // Costs in degree-equivalents: a metre nearer is cheap (the view keeps its direction), a degree
  // higher less cheap, a degree to the side dearest (the screen's forward turns away from the
  // controls' forward).
  constexpr float kPerMetreIn = 1.0f, kPerDegreeUp = 0.8f, kPerDegreeAside = 1.3f;
  constexpr float kHighest = 75;  // looking straight down loses the heading
  const Vec3 centre = subject.middle();
  // A reach below min_distance would make every candidate fail the distance test below.
  const float reach = std::max(wanted.distance, rules.min_distance);
  std::optional<Orbit> best;
  float best_cost = 0;
  for (float aside : {0.f, 30.f, -30.f, 60.f, -60.f, 90.f, -90.f, 120.f, -120.f, 150.f, -150.f, 180.f}) {
    for (float up : {0.f, 15.f, 30.f, 45.f, 60.f, 75.f}) {
      Orbit o{wanted.yaw + aside, std::min(wanted.elevation + up, kHighest), reach};
      if (up > 0 && o.elevation <= wanted.elevation) break;  // already as high as it goes
      // Rising 45 degrees costs 36 and turning 30 aside costs 39, so the climb is preferred.
      const float cost = std::fabs(aside) * kPerDegreeAside + (o.elevation - wanted.elevation) * kPerDegreeUp;
      // Shortening can only add to this cost, so no higher step in this direction can win.
      if (best && cost >= best_cost) break;  // higher only costs more
      o.distance = clear_distance(engine, centre, o, rules, subject.self);
      // Goes on rather than stopping, because a steeper angle may clear the obstacle.
      if (o.distance < rules.min_distance) continue;
      const float total = cost + (reach - o.distance) * kPerMetreIn;
      // Compared before keeps, which runs several physics queries. Ties keep the earlier
      // candidate, so +30 wins over -30.
      if (best && total >= best_cost) continue;
      if (!keeps(engine, orbit_point(centre, o), subject, rules)) continue;
      best = o;
      best_cost = total;
    }
  }
  return best;
}

// Packs every input of the answer into twelve floats and the ignored object; for best_orbit, at
// holds yaw, elevation and distance. A new rule or subject field that affects the result must be
// added here, or old answers would be returned for it.
PlacementMemo::Question PlacementMemo::question(Vec3 at, const Subject& subject, const PlacementRules& rules) {
  return {{at.x, at.y, at.z, subject.feet.x, subject.feet.y, subject.feet.z, subject.height, subject.radius,
           rules.camera_radius, rules.min_distance, rules.floor, rules.ceiling},
          subject.self};
}

// Compares bits, so 0 and -0 count as different; that costs only a fresh computation.
bool PlacementMemo::Question::operator==(const Question& o) const {
  return self == o.self && std::memcmp(words, o.words, sizeof(words)) == 0;
}

void PlacementMemo::check(platform::Engine& engine) {
  const uint64_t solids = platform::PhysicsWorld::of(engine).solids_version();
  const uint64_t structure = engine.structure_version();
  if (&engine == engine_ && solids == solids_version_ && structure == structure_version_) return;
  engine_ = &engine;
  solids_version_ = solids;
  structure_version_ = structure;
  // Zero counts are enough to forget the answers, since look-ups read only that many slots.
  kept_count_ = kept_next_ = best_count_ = best_next_ = 0;
}

bool PlacementMemo::keeps(platform::Engine& engine, Vec3 eye, const Subject& subject, const PlacementRules& rules) {
  check(engine);
  const Question q = question(eye, subject, rules);
  for (int i = 0; i < kept_count_; ++i)
    if (kept_[i].q == q) return kept_[i].keeps;
  // Qualified because the plain name would find this member function.
  const bool answer = presentation::keeps(engine, eye, subject, rules);
  kept_[kept_next_] = {q, answer};
  // The slots are reused in a ring: a fifth question overwrites slot 0 while the count stays at 4.
  kept_next_ = (kept_next_ + 1) % 4;
  kept_count_ = std::min(kept_count_ + 1, 4);
  return answer;
}

std::optional<Orbit> PlacementMemo::best_orbit(platform::Engine& engine, const Subject& subject, const Orbit& wanted,
                                               const PlacementRules& rules) {
  check(engine);
  const Question q = question({wanted.yaw, wanted.elevation, wanted.distance}, subject, rules);
  for (int i = 0; i < best_count_; ++i)
    if (best_[i].q == q) return best_[i].best;
  const std::optional<Orbit> answer = presentation::best_orbit(engine, subject, wanted, rules);
  // An empty answer is stored too, so a search that found nothing is not repeated for the same
  // question.
  best_[best_next_] = {q, answer};
  best_next_ = (best_next_ + 1) % 2;
  best_count_ = std::min(best_count_ + 1, 2);
  return answer;
}

bool frames_whole(platform::Engine& engine, const platform::Camera& camera, const Subject& subject,
                  float visible_height) {
  for (int i = 0; i < 3; ++i)
    if (!projects_into_view(engine, camera, subject.point(i), visible_height)) return false;
  // The corners of the body's upright box, soles to crown, shoulders' width.
  for (int corner = 0; corner < 8; ++corner) {
    // Bit 1 picks the x side, bit 2 the crown and bit 4 the z side: corner 6 is (-radius, height,
    // +radius) from the feet.
    const Vec3 p = subject.feet + Vec3{corner & 1 ? subject.radius : -subject.radius, corner & 2 ? subject.height : 0,
                                       corner & 4 ? subject.radius : -subject.radius};
    if (!projects_into_view(engine, camera, p, visible_height)) return false;
  }
  return true;
}

}  // namespace presentation
