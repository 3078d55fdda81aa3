// Third-person movement: walks or runs the player from the joystick (or the "Horizontal" and
// "Vertical" axes) on the physics step, and stands still while the game has the controls off.
// Input is relative to the view: forward walks away from the active camera as it looks when the
// input starts. While the same direction is held, a camera that swings aside on its own (round a
// post or a shelf) does not bend the path; turning the view by hand still steers. The player's box
// collider sweeps against solid colliders and slides along them; it turns to face where it walks.
// The run key (Input::run_held) works the run button as a finger on it would.
#pragma once
#include <string>

#include "platform/assets/animator.h"
#include "platform/core/behaviour.h"
#include "platform/ui/joystick.h"
#include "platform/ui/ui.h"

namespace platform {

class ThirdPersonController : public Behaviour {
  TORVANE_TYPE(ThirdPersonController)
 public:
  Ref<Joystick> joystick;            // empty: the axes alone move the player
  Ref<Animator> animator;            // its "Run" flag picks the run speed; gets "Speed"
  Ref<Button> runButton;             // running needs it interactable
  Ref<SceneObject> cameraTransform;  // input is turned by this object's yaw; empty: the active camera's
  float walkSpeed = 2.0f;            // metres per second
  float runSpeed = 5.0f;             // metres per second
  float turnSpeed = 720.0f;          // degrees per second
  std::string runFlag = "Run";
  float viewYaw = 0;  // read-only: view_yaw() as of the last physics step, for tools

  // The input direction on the ground plane (x right, y forward), length at most 1.
  Vec2 input_direction() const;
  bool is_running() const;
  // The yaw (degrees) that forward input walks along: while input is held, the view's yaw when it
  // started, turned with `cameraTransform` since; at rest, the view's yaw on screen now.
  float view_yaw() const;
  // Moves the player by `delta`, stopping at solids and sliding along them.
  void move(Vec3 delta);

  void update() override;
  void fixed_update() override;

 private:
  float screen_yaw() const;
  float rig_yaw() const;
  void press_run_button();
  void release_run_button();

  bool latched_ = false;    // input is held and latch_offset_ applies
  float latch_offset_ = 0;  // degrees from rig_yaw() to the screen's yaw when the input started
  Vec2 latched_input_{};    // the input direction then
};

}  // namespace platform
