// Third-person movement on the physics step.
#include "platform/physics/third_person_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace platform {

void ThirdPersonController::reflect(TypeBuilder<ThirdPersonController>& t) {
  t.field("joystick", &ThirdPersonController::joystick)
      .field("animator", &ThirdPersonController::animator)
      .field("runButton", &ThirdPersonController::runButton)
      .field("cameraTransform", &ThirdPersonController::cameraTransform)
      .field("walkSpeed", &ThirdPersonController::walkSpeed)
      .field("runSpeed", &ThirdPersonController::runSpeed)
      .field("turnSpeed", &ThirdPersonController::turnSpeed)
      .field("runFlag", &ThirdPersonController::runFlag)
      .field("viewYaw", &ThirdPersonController::viewYaw);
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

void ThirdPersonController::update() {
  const Input& in = engine().input();
  if (in.run_released()) {
    release_run_button();
    return;
  }
  // Held through a task (the controls off clear the run), the key runs again as soon as the
  // button takes presses, without being let go and pressed again.
  if (in.run_pressed() || (in.run_held && animator && !is_running())) {
    release_run_button();
    press_run_button();
  }
}

// Pressed and released where the button listens for them, or clicked where it only takes clicks;
// a button that cannot be pressed now ignores the press (update() tries again while the key is held).
void ThirdPersonController::press_run_button() {
  Button* button = runButton.get();
  if (!button || !button->interactable || !button->object()->active_in_hierarchy()) return;
  if (auto* events = button->object()->get_component<PointerEvents>())
    events->press();
  else
    button->click();
}

void ThirdPersonController::release_run_button() {
  Button* button = runButton.get();
  if (!button) return;
  auto* events = button->object()->get_component<PointerEvents>();
  if (events && events->is_pressed()) events->release();
}

void ThirdPersonController::fixed_update() {
  Vec2 in = input_direction();
  float amount = std::sqrt(in.x * in.x + in.y * in.y);
  float speed = (is_running() ? runSpeed : walkSpeed) * amount;
  if (animator) animator->SetFloat("Speed", speed);
  if (amount < 1e-3f) {
    latched_ = false;
    viewYaw = view_yaw();
    return;
  }
  // A new press, or a turn of the stick or a change of keys, reads the screen again: what the
  // player aims at is what the screen shows at that moment.
  constexpr float kRelatchDegrees = 30.0f;
  const bool turned = latched_ && std::fabs(delta_angle(std::atan2(latched_input_.x, latched_input_.y) * kRadToDeg,
                                                        std::atan2(in.x, in.y) * kRadToDeg)) > kRelatchDegrees;
  if (!latched_ || turned) {
    latch_offset_ = delta_angle(rig_yaw(), screen_yaw());
    latched_input_ = in;
    latched_ = true;
  }
  viewYaw = view_yaw();

  Vec3 world = Quat::euler(0, view_yaw(), 0) * Vec3{in.x, 0, in.y};
  world = world.normalized();
  const float dt = static_cast<float>(engine().fixed_delta_time());
  SceneObject* o = object();
  move(world * (speed * dt));

  float target = std::atan2(world.x, world.z) * kRadToDeg;  // yaw whose forward is `world`
  float current = o->euler_angles().y;
  float step = delta_angle(current, target);
  float max_step = turnSpeed * dt;
  step = step > max_step ? max_step : (step < -max_step ? -max_step : step);
  o->set_euler_angles({0, current + step, 0});
}

float ThirdPersonController::view_yaw() const {
  return latched_ ? rig_yaw() + latch_offset_ : screen_yaw();
}

float ThirdPersonController::rig_yaw() const {
  return cameraTransform ? cameraTransform->euler_angles().y : screen_yaw();
}

float ThirdPersonController::screen_yaw() const {
  Camera* cam = Camera::active(engine());
  if (!cam) return 0;
  // The camera's forward on the ground; looking straight down, its up is what the screen shows
  // as forward.
  SceneObject* c = cam->object();
  Vec3 f = c->forward();
  if (f.x * f.x + f.z * f.z < 1e-6f) f = c->up();
  if (f.x * f.x + f.z * f.z < 1e-6f) return 0;
  return std::atan2(f.x, f.z) * kRadToDeg;
}

void ThirdPersonController::move(Vec3 delta) {
  SceneObject* o = object();
  BoxCollider* box = o->get_component<BoxCollider>();
  if (!box || !box->is_active_and_enabled() || box->isTrigger) {
    o->set_position(o->position() + delta);
    return;
  }
  // Gap kept to a solid, metres, so the next step's sweep starts outside it.
  constexpr float kSkin = 0.01f;
  PhysicsWorld& world = engine().physics();
  // The box as it stands upright, whatever way the player faces: a turn next to a wall must not
  // grow it into the wall (its rotated bounds would).
  Vec3 s = scale(o->lossy_scale(), box->size) * 0.5f;
  float across = std::max(std::fabs(s.x), std::fabs(s.z));
  Vec3 half{across, std::fabs(s.y), across};
  Vec3 start = o->transform_point(box->center);
  Vec3 centre = start;
  Vec3 remaining = delta;
  // Each hit removes the part of the move into that face: along a wall, then into a corner.
  for (int i = 0; i < 3; ++i) {
    float length = remaining.length();
    if (length < 1e-6f) break;
    SweepHit hit;
    if (!world.box_cast(centre, half, remaining, &hit)) {
      centre += remaining;
      break;
    }
    Vec3 dir = remaining / length;
    float advance = std::max(0.0f, hit.distance - kSkin);
    centre += dir * advance;
    remaining = dir * (length - advance);
    remaining -= hit.normal * dot(remaining, hit.normal);
  }
  o->set_position(o->position() + (centre - start));
}

}  // namespace platform
