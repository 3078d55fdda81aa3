// Holds its object at the floor's height whatever its parent does; x and z follow the parent.
#include "gameplay/StayOnFloor.h"

#include <cmath>

#include "platform/core/scene_object.h"

void StayOnFloor::reflect(platform::TypeBuilder<StayOnFloor>& t) {
  t.field("floorHeight", &StayOnFloor::floorHeight).field("rising", &StayOnFloor::rising);
  t.field("riseWith", &StayOnFloor::riseWith).field("riseFrom", &StayOnFloor::riseFrom);
}
TORVANE_REGISTER(StayOnFloor)

void StayOnFloor::awake() {
  home_ = object()->local_position();
  rising_home_.clear();
  for (const auto& r : rising) rising_home_.push_back(r ? r->local_position() : platform::Vec3{});
  has_home_ = true;
}

void StayOnFloor::fixed_update() {
  pin();
}

void StayOnFloor::late_update() {
  pin();
}

void StayOnFloor::pin() {
  if (!has_home_) awake();
  platform::SceneObject* o = object();
  platform::SceneObject* parent = o->parent();
  platform::Vec3 free = parent ? parent->transform_point(home_) : home_;  // where the car puts it
  platform::Vec3 p = o->position();
  const float lift = riseWith ? riseWith->position().y - riseFrom : free.y - floorHeight;
  // Pose changes cost the colliders a re-check: only write what moved.
  if (std::fabs(p.y - floorHeight) > 1e-5f || std::fabs(p.x - free.x) > 1e-5f || std::fabs(p.z - free.z) > 1e-5f)
    o->set_position({free.x, floorHeight, free.z});
  const platform::Vec3 s = o->lossy_scale();
  for (size_t i = 0; i < rising.size() && i < rising_home_.size(); ++i) {
    platform::SceneObject* r = rising[i].get();
    if (!r || r->parent() != o || std::fabs(s.y) < 1e-6f) continue;
    // The zone turns only about the vertical, so its local up is the world's.
    platform::Vec3 want = rising_home_[i] + platform::Vec3{0, lift / s.y, 0};
    if ((r->local_position() - want).length() > 1e-5f) r->set_local_position(want);
  }
}
