// Orbit camera: input, rotation and following of the gameplay camera rig.
#include "presentation/OrbitCamera.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/decimal.h"
#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/services/device.h"
#include "presentation/CameraPlacement.h"
#include "presentation/SightLine.h"

using platform::Quat;
using platform::Vec3;

void OrbitCamera::reflect(platform::TypeBuilder<OrbitCamera>& t) {
  t.field("m_MoveSpeed", &OrbitCamera::m_MoveSpeed);
  t.field("m_TurnSpeed", &OrbitCamera::m_TurnSpeed);
  t.field("m_TurnSmoothing", &OrbitCamera::m_TurnSmoothing);
  t.field("m_TiltMax", &OrbitCamera::m_TiltMax);
  t.field("m_TiltMin", &OrbitCamera::m_TiltMin);
  t.field("m_LockCursor", &OrbitCamera::m_LockCursor);
  t.field("m_VerticalAutoReturn", &OrbitCamera::m_VerticalAutoReturn);
  t.field("m_LookAngle", &OrbitCamera::m_LookAngle);
  t.field("m_TiltAngle", &OrbitCamera::m_TiltAngle);
  t.field("m_PivotEulers", &OrbitCamera::m_PivotEulers);
  t.field("x", &OrbitCamera::x);
  t.field("y", &OrbitCamera::y);
  t.field("Mobile", &OrbitCamera::Mobile);
  t.field("PlayerLock", &OrbitCamera::PlayerLock);
  t.field("PlayerLockSpeed", &OrbitCamera::PlayerLockSpeed);
  t.field("focus", &OrbitCamera::focus);
  t.field("focusTarget", &OrbitCamera::focusTarget);
  t.field("xRotationAnglePivot", &OrbitCamera::xRotationAnglePivot);
  t.field("xRotationAngleCam", &OrbitCamera::xRotationAngleCam);
  t.property<Vec3>(
      "PlayerOffset", [](const OrbitCamera& c) { return c.PlayerOffset.euler_angles(); },
      [](OrbitCamera& c, Vec3 e) { c.PlayerOffset = Quat::euler(e); });
  t.field("Distance", &OrbitCamera::Distance);
  t.field("Height", &OrbitCamera::Height);
  t.field("Side", &OrbitCamera::Side);
  t.field("m_CameraRadius", &OrbitCamera::m_CameraRadius);
  t.field("m_ReturnSpeed", &OrbitCamera::m_ReturnSpeed);
  t.field("m_SwingSpeed", &OrbitCamera::m_SwingSpeed);
  t.field("m_MinDistance", &OrbitCamera::m_MinDistance);
  t.field("m_FloorHeight", &OrbitCamera::m_FloorHeight);
  t.field("m_CeilingHeight", &OrbitCamera::m_CeilingHeight);
}
TORVANE_REGISTER(OrbitCamera)

namespace {

// The heading of a rotation: its pitch and roll dropped, as the player is turned.
Quat heading_of(const Quat& q) {
  return Quat{0, q.y, 0, q.w}.normalized();
}

// Scenario commands that drag the view headless, on a finger id of its own so the joystick's
// finger is never disturbed:
//   touch-drag X DX DY [ui]  a finger at screen x = X px (mid height) moving DX, DY px a frame,
//                            held until touch-end; "ui" puts it over a control
//   touch-end                the finger lifts (Ended) and stays lifted until the next drag
constexpr int kScriptFinger = 7;

bool parse_float(const std::string& text, float& out) {
  return platform::parse_decimal(text, out);
}

void set_script_touch(platform::Engine& engine, platform::Touch touch, bool over_ui) {
  auto& input = engine.input();
  std::erase_if(input.touches, [](const platform::Touch& t) { return t.finger_id == kScriptFinger; });
  input.touches.push_back(touch);
  input.pointer_over_ui[kScriptFinger] = over_ui;
}

[[maybe_unused]] const bool touch_drag_registered = platform::register_script_command(
    "touch-drag", [](platform::Engine& engine, const std::vector<std::string>& args, std::string& error) {
      float x = 0, dx = 0, dy = 0;
      const bool over_ui = args.size() == 4 && args[3] == "ui";
      if ((args.size() != 3 && !over_ui) || !parse_float(args[0], x) || !parse_float(args[1], dx) ||
          !parse_float(args[2], dy)) {
        error = "usage: touch-drag X DX DY [ui]";
        return false;
      }
      const float mid = static_cast<float>(engine.input().screen_height) / 2;
      set_script_touch(engine, {kScriptFinger, {x, mid}, {dx, dy}, platform::TouchPhase::Moved}, over_ui);
      return true;
    });

[[maybe_unused]] const bool touch_end_registered = platform::register_script_command(
    "touch-end", [](platform::Engine& engine, const std::vector<std::string>& args, std::string& error) {
      if (!args.empty()) {
        error = "usage: touch-end";
        return false;
      }
      auto& touches = engine.input().touches;
      auto it = std::find_if(touches.begin(), touches.end(),
                             [](const platform::Touch& t) { return t.finger_id == kScriptFinger; });
      if (it == touches.end()) {
        error = "touch-end: no finger is down (use touch-drag first)";
        return false;
      }
      it->phase = platform::TouchPhase::Ended;
      it->delta = {};
      return true;
    });

}  // namespace

void OrbitCamera::awake() {
  PivotBasedRigCamera::awake();
  auto& input = engine().input();
  input.cursor_lock = m_LockCursor ? platform::Input::CursorLock::Locked : platform::Input::CursorLock::None;
  input.cursor_visible = !m_LockCursor;
}

void OrbitCamera::on_enable() {
  if (m_Pivot) {
    m_PivotEulers = m_Pivot->rotation().euler_angles();
    m_PivotTargetRot = m_Pivot->local_rotation();
  }
  m_TransformTargetRot = object()->local_rotation();
  const std::string platform_name = engine().device().platform_name();
  Mobile = platform_name == "Android" || platform_name == "iOS";
}

void OrbitCamera::on_disable() {
  auto& input = engine().input();
  input.cursor_lock = platform::Input::CursorLock::None;
  input.cursor_visible = true;
}

void OrbitCamera::update() {
  HandleRotationMovement();
  auto& input = engine().input();
  if (m_LockCursor && input.get_mouse_button_up(0)) {
    input.cursor_lock = platform::Input::CursorLock::Locked;
    input.cursor_visible = false;
  }
}

const Quat& OrbitCamera::EulerMemo::operator()(float x_deg, float y_deg, float z_deg) {
  // Compared by their bits, so -0 and 0 (or two NaNs) are told apart as Quat::euler would be.
  const float angles[3] = {x_deg, y_deg, z_deg};
  if (!valid_ || std::memcmp(angles, angles_, sizeof angles) != 0) {
    std::memcpy(angles_, angles, sizeof angles);
    rotation_ = Quat::euler(x_deg, y_deg, z_deg);
    valid_ = true;
  }
  return rotation_;
}

void OrbitCamera::HandleRotationMovement() {
  // Paused: the view stays where it is.
  if (engine().time_scale() < std::numeric_limits<float>::denorm_min()) return;
  const float dt = static_cast<float>(engine().delta_time());
  platform::SceneObject& rig = *object();

  if (focus)
    m_LookAngle = rig.local_euler_angles().y;
  else
    m_LookAngle += x * m_TurnSpeed;
  m_TransformTargetRot = rig_turn_(xRotationAnglePivot, m_LookAngle, 0);

  // A factor above 1 clamps, so the camera takes its pitch in this frame.
  if (m_Cam)
    m_Cam->set_local_rotation(
        platform::slerp(m_Cam->local_rotation(), cam_pitch_(xRotationAngleCam, 0, 0), dt * m_MoveSpeed + 10));

  if (focus && focusTarget) {
    rig.set_rotation(platform::slerp(rig.rotation(), Quat::look_rotation(focusTarget->position() - rig.position()),
                                     PlayerLockSpeed * dt));
    if (platform::SceneObject* first = rig.child(0)) first->set_local_rotation(Quat::euler(xRotationAnglePivot, 0, 0));
    if (PlayerLock && m_Target) m_Target->set_rotation(heading_of(rig.rotation()));
    return;
  }

  if (PlayerLock && m_Target)
    m_Target->set_rotation(
        platform::slerp(m_Target->rotation(), heading_of(rig.rotation()) * PlayerOffset, dt * PlayerLockSpeed));

  read_turn_input();

  float tilt;
  if (m_VerticalAutoReturn) {
    tilt = y > 0 ? platform::lerpf(0, -m_TiltMin, platform::clamp01(y))
                 : platform::lerpf(0, m_TiltMax, platform::clamp01(-y));
  } else {
    m_TiltAngle -= y * m_TurnSpeed;
    tilt = platform::clamp(m_TiltAngle, -m_TiltMin, m_TiltMax);
  }
  m_TiltAngle = tilt;
  m_PivotTargetRot = pivot_turn_(tilt, m_PivotEulers.y, m_PivotEulers.z);

  if (m_TurnSmoothing > 0) {
    if (m_Pivot)
      m_Pivot->set_local_rotation(platform::slerp(m_Pivot->local_rotation(), m_PivotTargetRot, m_TurnSmoothing * dt));
    rig.set_local_rotation(platform::slerp(rig.local_rotation(), m_TransformTargetRot, m_TurnSmoothing * dt));
  } else {
    if (m_Pivot) m_Pivot->set_local_rotation(m_PivotTargetRot);
    rig.set_local_rotation(m_TransformTargetRot);
  }
}

void OrbitCamera::read_turn_input() {
  const platform::Input& input = engine().input();
  // A gamepad's right stick turns at a steady rate while it is pushed, on any device; the rig
  // adds x and y once a frame, so the rate becomes this frame's share of it.
  const float look_x = input.get_axis("Look X"), look_y = input.get_axis("Look Y");
  if (look_x != 0 || look_y != 0) {
    const float share = kStickTurnRate * static_cast<float>(engine().delta_time()) / std::max(m_TurnSpeed, 1e-3f);
    x = look_x * share;
    y = look_y * share;
    stick_turned_ = true;
    return;
  }
  if (stick_turned_) x = y = 0;  // let go: the view stops
  stick_turned_ = false;
  if (!Mobile) {
    const bool dragging = input.get_mouse_button(2);
    x = dragging ? input.get_axis("Mouse X") : 0;
    y = dragging ? input.get_axis("Mouse Y") : 0;
    return;
  }
  // No touches: x and y keep their values. The left 40 % of the screen belongs to the joystick.
  const float turn_zone_start = static_cast<float>(input.screen_width) / 2.5f;
  for (const platform::Touch& touch : input.touches) {
    // A lifted finger always stops the turn, even over a control: otherwise a drag that ends
    // on a button would leave the view spinning.
    if (touch.phase == platform::TouchPhase::Ended || touch.phase == platform::TouchPhase::Canceled) {
      x = y = 0;
      continue;
    }
    if (input.is_pointer_over_ui(touch.finger_id)) continue;
    if (touch.phase == platform::TouchPhase::Moved && touch.position.x > turn_zone_start) {
      x = touch.delta.x * 0.1f;
      y = touch.delta.y * 0.1f;
    }
  }
}

// While the camera is held away from its place, the rig's follow rule runs on the offset the
// camera would have without it, so letting go returns to exactly the rig's position.
void OrbitCamera::FollowTarget(float deltaTime) {
  if (!m_Target) return;
  // The first follow puts the rig on its target, so a level opens looking at the mechanic
  // wherever its bay is, instead of flying there from the rig's place in the scene.
  const float k = placed_ ? platform::clamp01(m_MoveSpeed * deltaTime) : 1.0f;
  placed_ = true;
  platform::SceneObject& rig = *object();
  rig.set_position(platform::lerp(rig.position(), m_Target->position(), k));
  if (!m_Cam) return;
  const Vec3 from = holding_ ? free_offset_ : m_Cam->local_position();
  free_offset_ = platform::lerp(from, Vec3{Side, -Height, -Distance}, k);
  m_Cam->set_local_position(free_offset_);
  if (holding_) apply_hold(presentation::subject_of(*m_Target).middle());
}

void OrbitCamera::late_update() {
  TargetFollower::late_update();
  // Paused: the view stays as it is.
  if (engine().time_scale() < std::numeric_limits<float>::denorm_min()) return;
  keep_in_view(static_cast<float>(engine().delta_time()));
}

namespace {

float move_towards(float from, float to, float step) {
  return std::fabs(to - from) <= step ? to : from + std::copysign(step, to - from);
}

}  // namespace

void OrbitCamera::keep_in_view(float deltaTime) {
  if (!m_Cam || !m_Pivot || !m_Target) return;
  if (!holding_) free_offset_ = m_Cam->local_position();
  m_Cam->set_local_position(free_offset_);
  const presentation::Subject subject = presentation::subject_of(*m_Target);
  const Vec3 centre = subject.middle();
  const presentation::Orbit wanted = presentation::orbit_of(centre, m_Cam->position());
  if (wanted.distance < 1e-4f) return;
  const presentation::PlacementRules rules{m_CameraRadius, m_MinDistance, m_FloorHeight, m_CeilingHeight};
  const bool free_keeps = placement_.keeps(engine(), m_Cam->position(), subject, rules);
  if (!holding_ && free_keeps) return;

  // Where the camera should be now, as offsets from the rig's own direction.
  presentation::Orbit goal = wanted;
  if (!free_keeps) {
    if (auto best = placement_.best_orbit(engine(), subject, wanted, rules)) {
      goal = *best;
    } else {
      // Nowhere keeps the whole body: come in along the line to what is in the way, at least.
      goal.distance = presentation::clear_distance(engine(), centre, wanted, rules, m_Target.get());
    }
  }
  const float goal_yaw = platform::delta_angle(wanted.yaw, goal.yaw);
  const float goal_elevation = goal.elevation - wanted.elevation;
  if (!holding_) {
    holding_ = true;  // in at once: the view is never blocked
    hold_yaw_ = goal_yaw;
    hold_elevation_ = goal_elevation;
    hold_distance_ = goal.distance;
  } else {
    const float turn = m_SwingSpeed * deltaTime;
    hold_yaw_ = move_towards(hold_yaw_, goal_yaw, turn);
    hold_elevation_ = move_towards(hold_elevation_, goal_elevation, turn);
    hold_distance_ = goal.distance < hold_distance_
                         ? goal.distance
                         : std::min(goal.distance, hold_distance_ + m_ReturnSpeed * deltaTime);
    const presentation::Orbit now{wanted.yaw + hold_yaw_, wanted.elevation + hold_elevation_, hold_distance_};
    if (!placement_.keeps(engine(), presentation::orbit_point(centre, now), subject, rules)) {
      hold_yaw_ = goal_yaw;  // the way back is blocked: straight to the goal
      hold_elevation_ = goal_elevation;
      hold_distance_ = goal.distance;
    }
  }
  if (free_keeps && std::fabs(hold_yaw_) < 1e-3f && std::fabs(hold_elevation_) < 1e-3f &&
      hold_distance_ >= wanted.distance - 1e-4f) {
    holding_ = false;
    m_Cam->set_local_rotation(Quat::euler(xRotationAngleCam, 0, 0));
    return;
  }
  apply_hold(centre);
}

// Puts the held camera around the player's middle and turns it to him. At the rig's place it
// looks exactly as the rig would; the further it is held from there, the more it looks at the
// player's middle, so a close or swung camera keeps his whole body in the frame.
void OrbitCamera::apply_hold(Vec3 centre) {
  m_Cam->set_local_position(free_offset_);
  const Vec3 free_position = m_Cam->position();
  const Quat free_rotation = m_Pivot->rotation() * cam_pitch_(xRotationAngleCam, 0, 0);
  const presentation::Orbit wanted = presentation::orbit_of(centre, free_position);
  const presentation::Orbit now{wanted.yaw + hold_yaw_, wanted.elevation + hold_elevation_, hold_distance_};
  const Vec3 eye = presentation::orbit_point(centre, now);
  m_Cam->set_position(eye);
  const Vec3 free_aim = free_position + free_rotation * Vec3::forward() * wanted.distance;
  const float span = std::max(wanted.distance - m_MinDistance, 1e-3f);
  const float near_share = platform::clamp01((hold_distance_ - m_MinDistance) / span);
  const float turn_share = platform::clamp01(1 - (std::fabs(hold_yaw_) + std::fabs(hold_elevation_)) / 60);
  const Vec3 aim = centre + (free_aim - centre) * (near_share * turn_share);
  const Vec3 look = aim - eye;
  if (look.length() > 1e-4f) m_Cam->set_rotation(Quat::look_rotation(look));
}
