// Third-person movement: walks or runs the player from the joystick (or the "Horizontal" and
// "Vertical" axes) on the physics step, and stands still while the game has the controls off.
// Input is relative to the view: forward walks away from the active camera. The player's box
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

  // The input direction on the ground plane (x right, y forward), length at most 1.
  Vec2 input_direction() const;
  bool is_running() const;
  // The yaw (degrees) that forward input walks along: away from the camera, on the ground.
  float view_yaw() const;
  // Moves the player by `delta`, stopping at solids and sliding along them.
  void move(Vec3 delta);

  void update() override;
  void fixed_update() override;

 private:
  void press_run_button();
  void release_run_button();
};

}  // namespace platform
