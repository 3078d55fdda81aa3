// A car of the vehicle package: a controller that exposes its four wheel colliders, each with a
// suspension distance the game may adjust.
#pragma once
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/type_builder.h"

namespace platform {

// One wheel of a car. The wheel's own object is the visual: it hangs `suspensionDistance` below
// its mount on the car body.
class WheelCollider : public Component {
  TORVANE_TYPE(WheelCollider)
 public:
  float radius = 0.35f;             // metres
  float suspensionDistance = 0.3f;  // metres of travel below the mount
};

class CarController : public Behaviour {
  TORVANE_TYPE(CarController)
 public:
  enum class Wheel { FrontLeft = 0, FrontRight = 1, RearLeft = 2, RearRight = 3 };

  // In the order of Wheel; the scene gives all four.
  std::vector<Ref<WheelCollider>> wheelColliders;

  // nullptr when the scene left that wheel out.
  WheelCollider* wheel(Wheel which) const;

  void start() override;
  // Keeps every wheel at its mount minus its suspension distance, so a change shows at once.
  void fixed_update() override;

 private:
  std::vector<float> mount_heights_;  // local height of each wheel's mount, taken at start
};

}  // namespace platform
