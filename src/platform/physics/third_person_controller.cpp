// Third-person movement on the physics step.
#include "platform/physics/third_person_controller.h"

#include <cmath>

#include "platform/core/engine.h"

namespace platform {

void ThirdPersonController::reflect(TypeBuilder<ThirdPersonController>& t) {
  t.field("joystick", &ThirdPersonController::joystick)
      .field("animator", &ThirdPersonController::animator)
      .field("runButton", &ThirdPersonController::runButton)
      .field("cameraTransform", &ThirdPersonController::cameraTransform)
      .field("walkSpeed", &ThirdPersonController::walkSpeed)
      .field("runSpeed", &ThirdPersonController::runSpeed)
      .field("turnSpeed", &ThirdPersonController::turnSpeed)
      .field("runFlag", &ThirdPersonController::runFlag);
}
TORVANE_REGISTER(ThirdPersonController)

Vec2 ThirdPersonController::input_direction() const {
  // Controls switched off on the joystick stop the keyboard axes too, so no input moves the
  // player during a task animation.
  if (joystick && !joystick->is_usable()) return {};
  Vec2 d = joystick ? joystick->direction() : Vec2{};
  if (d.x == 0 && d.y == 0) {
    const Input& in = engine().input();
    d = {in.get_axis("Horizontal"), in.get_axis("Vertical")};
  }
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  return len > 1 ? d * (1.0f / len) : d;
}

bool ThirdPersonController::is_running() const {
  if (!animator || !animator->GetBool(runFlag)) return false;
  return !runButton || (runButton->interactable && runButton->is_active_and_enabled());
}

void ThirdPersonController::fixed_update() {
  Vec2 in = input_direction();
  float amount = std::sqrt(in.x * in.x + in.y * in.y);
  float speed = (is_running() ? runSpeed : walkSpeed) * amount;
  if (animator) animator->SetFloat("Speed", speed);
  if (amount < 1e-3f) return;

  float yaw = cameraTransform ? cameraTransform->euler_angles().y : 0.0f;
  Vec3 world = Quat::euler(0, yaw, 0) * Vec3{in.x, 0, in.y};
  world = world.normalized();
  const float dt = static_cast<float>(engine().fixed_delta_time());
  SceneObject* o = object();
  o->set_position(o->position() + world * (speed * dt));

  float target = std::atan2(world.x, world.z) * kRadToDeg;  // yaw whose forward is `world`
  float current = o->euler_angles().y;
  float step = delta_angle(current, target);
  float max_step = turnSpeed * dt;
  step = step > max_step ? max_step : (step < -max_step ? -max_step : step);
  o->set_euler_angles({0, current + step, 0});
}

}  // namespace platform
