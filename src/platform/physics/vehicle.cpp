// The vehicle package's car controller and wheel colliders.
#include "platform/physics/vehicle.h"

#include "platform/core/engine.h"

namespace platform {

void WheelCollider::reflect(TypeBuilder<WheelCollider>& t) {
  t.field("radius", &WheelCollider::radius).field("suspensionDistance", &WheelCollider::suspensionDistance);
}
TORVANE_REGISTER(WheelCollider)

void CarController::reflect(TypeBuilder<CarController>& t) {
  t.field("wheelColliders", &CarController::wheelColliders);
}
TORVANE_REGISTER(CarController)

WheelCollider* CarController::wheel(Wheel which) const {
  // A value below zero turns into a huge index here, so the single bound check catches it along
  // with a list that is too short.
  const auto i = static_cast<size_t>(which);
  return i < wheelColliders.size() ? wheelColliders[i].get() : nullptr;
}

// The scene places each wheel where it hangs at its starting suspension distance.
void CarController::start() {
  mount_heights_.clear();
  // An empty slot still gets a height, so index i means the same wheel in both lists. A wheel at y
  // 0.1 with distance 0.3 has its mount at 0.4; when the game sets 0.2, fixed_update() puts it at
  // 0.2.
  for (const auto& w : wheelColliders)
    mount_heights_.push_back(w ? w->object()->local_position().y + w->suspensionDistance : 0.0f);
}

void CarController::fixed_update() {
  // A wheel added after start() has no mount height and is left where it is.
  for (size_t i = 0; i < wheelColliders.size() && i < mount_heights_.size(); ++i) {
    WheelCollider* w = wheelColliders[i].get();
    if (!w) continue;
    Vec3 p = w->object()->local_position();
    p.y = mount_heights_[i] - w->suspensionDistance;
    w->object()->set_local_position(p);
  }
}

}  // namespace platform
