// Box colliders: trigger volumes and solid boxes, with world-space bounds.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// Axis-aligned box in world space (rotation is folded into a bounding box). Triggers report
// enter and exit on the physics step for pairs where one side is a trigger and one side has a
// Rigidbody on its object or an ancestor. Disabling a collider or deactivating its object (or an
// ancestor) ends its contacts with an exit on the next step, as walking out would; enabling it
// again gives a fresh enter. A non-trigger collider without a Rigidbody is solid: the character
// controller and the sweeps of PhysicsWorld stop at it.
class BoxCollider : public Component {
  TORVANE_TYPE(BoxCollider)
 public:
  BoxCollider() { follows_pose(); }
  // The physics world reads these when the collider moves or changes state; code that writes
  // them on a collider that stays put calls changed() after.
  Vec3 center{};
  Vec3 size{1, 1, 1};
  bool isTrigger = false;
  // World-space bounds, from the object's pose now; world_bounds gives both for the work of one.
  Vec3 world_min() const;
  Vec3 world_max() const;
  void world_bounds(Vec3& min, Vec3& max) const;
  bool overlaps(const BoxCollider& other) const;
  void changed();

 protected:
  void on_attached() override;  // joins the physics world
  void on_enabled_changed() override { changed(); }
  void on_pose_changed() override { changed(); }
  void on_activity_changed() override { changed(); }

 private:
  friend class PhysicsWorld;
  int proxy_ = -1;  // this collider's slot in the physics world
};

}  // namespace platform
