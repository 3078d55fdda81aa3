// Box colliders: trigger volumes and solid boxes, with world-space bounds.
#include "platform/physics/collider.h"

#include <cmath>

#include "platform/core/engine.h"

namespace platform {

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  t.field("center", &BoxCollider::center).field("size", &BoxCollider::size).field("isTrigger", &BoxCollider::isTrigger);
}
TORVANE_REGISTER(BoxCollider)

void BoxCollider::world_bounds(Vec3& mn, Vec3& mx) const {
  const SceneObject* o = object();
  Vec3 half = scale(o->lossy_scale(), size) * 0.5f;
  half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  Vec3 centre = o->transform_point(center);
  Quat r = o->rotation();
  // Bounding box of the rotated box: sum of the absolute rotated half axes.
  Vec3 ax = r * Vec3{half.x, 0, 0}, ay = r * Vec3{0, half.y, 0}, az = r * Vec3{0, 0, half.z};
  Vec3 ext{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
           std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
  mn = centre - ext;
  mx = centre + ext;
}

Vec3 BoxCollider::world_min() const {
  Vec3 mn, mx;
  world_bounds(mn, mx);
  return mn;
}
Vec3 BoxCollider::world_max() const {
  Vec3 mn, mx;
  world_bounds(mn, mx);
  return mx;
}

bool BoxCollider::overlaps(const BoxCollider& other) const {
  Vec3 a0, a1, b0, b1;
  world_bounds(a0, a1);
  other.world_bounds(b0, b1);
  // Boxes that only touch faces do not overlap.
  return a0.x < b1.x && a1.x > b0.x && a0.y < b1.y && a1.y > b0.y && a0.z < b1.z && a1.z > b0.z;
}

}  // namespace platform
