// Where a camera may stand to show a person whole: outside every solid, not nearer than a least
// distance, with clear sight lines to the feet, the middle and the head, and the whole body inside
// the frame. The gameplay rig uses it to get out of the way of scenery; tests use it to judge any
// camera, the cutaway cameras included.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/core/camera.h"
#include "platform/core/math.h"

namespace platform {
class Engine;
class SceneObject;
}  // namespace platform

namespace presentation {

// A person standing upright: feet on the ground at `feet`, `height` metres tall. Colliders on
// `self` or below it (the person's own) never block the view of it.
struct Subject {
  platform::Vec3 feet;
  float height = 1.8f;
  float radius = 0.25f;  // half the shoulders' width, metres
  const platform::SceneObject* self = nullptr;

  platform::Vec3 middle() const { return feet + platform::Vec3{0, height * 0.5f, 0}; }
  // Feet, middle and head, a little inside the body so a floor or a hand rail under the feet
  // does not count as in the way.
  platform::Vec3 point(int i) const { return feet + platform::Vec3{0, height * (0.1f + 0.4f * i), 0}; }
};

// The subject's body as its collider gives it (feet at the bottom of the box, the box's height),
// or its position and a grown-up's height when it has none.
Subject subject_of(const platform::SceneObject& person);

// A camera spot around the subject's middle: world yaw and elevation (degrees, elevation up) and
// distance (metres).
struct Orbit {
  float yaw = 0;
  float elevation = 0;
  float distance = 0;
};
platform::Vec3 orbit_point(platform::Vec3 centre, const Orbit& o);
Orbit orbit_of(platform::Vec3 centre, platform::Vec3 point);

struct PlacementRules {
  float camera_radius = 0.25f;  // metres kept clear around the camera
  float min_distance = 2.2f;    // metres from the subject's middle; nearer, a camera sees only part of it
  float floor = -1000;          // heights the camera stays between, metres
  float ceiling = 1000;
};

// How far from `centre` along the orbit's direction a camera can go (at most `o.distance`) before
// its sphere touches a solid, the floor or the ceiling.
float clear_distance(platform::Engine& engine, platform::Vec3 centre, const Orbit& o, const PlacementRules& rules,
                     const platform::SceneObject* self);

// Every sight line from `eye` to the subject's feet, middle and head is clear of solids.
bool sees_whole(platform::Engine& engine, platform::Vec3 eye, const Subject& subject);

// A camera at `eye` keeps the subject: outside every solid, at least the least distance away, with
// nothing solid between it and the subject's middle, and seeing the whole body.
bool keeps(platform::Engine& engine, platform::Vec3 eye, const Subject& subject, const PlacementRules& rules);

// The spot nearest to `wanted` (an orbit around the subject's middle) that keeps the subject, by
// cost: coming in along the same line first while that stays beyond the least distance, then
// rising to look down over what is in the way, then swinging to a side. nullopt when no spot does.
std::optional<Orbit> best_orbit(platform::Engine& engine, const Subject& subject, const Orbit& wanted,
                                const PlacementRules& rules);

// One camera's recent answers of keeps and best_orbit, found by the exact bits of the question,
// kept while no solid comes, goes or moves and the hierarchy stays as it is (which colliders are
// the subject's own): a camera and a player standing still ask the same every frame.
class PlacementMemo {
 public:
  bool keeps(platform::Engine& engine, platform::Vec3 eye, const Subject& subject, const PlacementRules& rules);
  std::optional<Orbit> best_orbit(platform::Engine& engine, const Subject& subject, const Orbit& wanted,
                                  const PlacementRules& rules);

 private:
  struct Question {
    float words[12] = {};  // the eye or the wanted orbit, the subject's body, the rules
    const platform::SceneObject* self = nullptr;
    bool operator==(const Question& o) const;
  };
  static Question question(platform::Vec3 at, const Subject& subject, const PlacementRules& rules);
  void check(platform::Engine& engine);  // forgets every answer once the world has changed
  const platform::Engine* engine_ = nullptr;
  uint64_t solids_version_ = 0, structure_version_ = 0;
  struct Kept {
    Question q;
    bool keeps = false;
  };
  struct Best {
    Question q;
    std::optional<Orbit> best;
  };
  Kept kept_[4];  // the free place and the held one, this frame and the last
  Best best_[2];
  int kept_count_ = 0, kept_next_ = 0, best_count_ = 0, best_next_ = 0;
};

// The feet, middle and head and the corners of the body's upright box all project inside the
// camera's frame (the middle `visible_height` share of it), in front of its near plane.
bool frames_whole(platform::Engine& engine, const platform::Camera& camera, const Subject& subject,
                  float visible_height = 1);

}  // namespace presentation
