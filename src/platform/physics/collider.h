// Box colliders: trigger volumes and solid boxes, with world-space bounds.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// Axis-aligned box in world space (rotation is folded into a bounding box). Triggers report
// enter and exit on the physics step for pairs where one side is a trigger and one side has a
// Rigidbody on its object or an ancestor. Disabling a collider or deactivating its object drops
// its contacts without an exit call; enabling it again gives a fresh enter.
class BoxCollider : public Component {
  TORVANE_TYPE(BoxCollider)
 public:
  Vec3 center{};
  Vec3 size{1, 1, 1};
  bool isTrigger = false;
  // World-space bounds.
  Vec3 world_min() const;
  Vec3 world_max() const;
  bool overlaps(const BoxCollider& other) const;

 protected:
  void on_attached() override;  // joins the physics step's colliders
};

}  // namespace platform
