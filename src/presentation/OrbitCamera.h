// The gameplay camera: follows the player and turns with a drag on the right of the screen (a
// middle-mouse drag on desktop) or a gamepad's right stick, or locks onto a focus object.
//
// Rig layout: this object carries the yaw, its child 0 (the pivot) the tilt, and the camera below
// the pivot sits at (Side, -Height, -Distance).
#pragma once
#include "platform/core/math.h"
#include "presentation/CameraPlacement.h"
#include "presentation/PivotBasedRigCamera.h"

class OrbitCamera : public PivotBasedRigCamera {
  TORVANE_TYPE(OrbitCamera)
  TORVANE_BASE(PivotBasedRigCamera)
 public:
  float m_MoveSpeed = 1;      // follow rate, 1/s
  float m_TurnSpeed = 1.5f;   // degrees per unit of input
  float m_TurnSmoothing = 0;  // rotation smoothing rate, 1/s; 0 or less: none
  float m_TiltMax = 75;       // degrees
  float m_TiltMin = 45;       // degrees the other way (used as -45)
  bool m_LockCursor = false;
  bool m_VerticalAutoReturn = false;
  float m_LookAngle = 0;         // current yaw, degrees
  float m_TiltAngle = 0;         // current tilt, degrees
  platform::Vec3 m_PivotEulers;  // pivot's world Euler angles when enabled
  platform::Quat m_PivotTargetRot;
  platform::Quat m_TransformTargetRot;
  static constexpr float kStickTurnRate = 150;  // degrees per second at full tilt of the right stick
  float x = 0;                                  // turn input, horizontal
  float y = 0;                                  // turn input, vertical
  bool Mobile = false;                          // touch input; fixed when enabled
  bool PlayerLock = false;                      // turn the player with the rig
  float PlayerLockSpeed = 2;                    // focus and player turning rate, 1/s
  bool focus = false;
  platform::Ref<platform::SceneObject> focusTarget;
  float xRotationAnglePivot = 0;  // fixed pitch of the rig (and of child 0 in focus mode), degrees
  float xRotationAngleCam = 0;    // fixed pitch of the camera, degrees
  platform::Quat PlayerOffset;    // extra turn of the player; scene files give it as Euler angles
  float Distance = 0;             // metres
  float Height = 0;
  float Side = 0;

  // Keeping the player in view, on top of the rig's own rules. When the camera's place by those
  // rules is inside a solid, behind one, nearer the player's middle than m_MinDistance, or cannot
  // see the player's feet, middle and head, the camera moves at once to the nearest spot that can
  // (presentation::best_orbit: in along its line first, then up over what is in the way, then to
  // a side), looks at the player, and eases back to the rig's place at m_ReturnSpeed and
  // m_SwingSpeed once that is clear again. It stays between m_FloorHeight and m_CeilingHeight.
  float m_CameraRadius = 0.25f;  // metres kept clear around the camera
  float m_ReturnSpeed = 4;       // metres per second, going back out
  float m_SwingSpeed = 90;       // degrees per second, swinging back
  float m_MinDistance = 2.2f;    // metres from the player's middle; nearer shows only part of him
  float m_FloorHeight = -1000;   // metres; far below by default, so a rig without a floor is free
  float m_CeilingHeight = 1000;  // metres; far above by default

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void update() override;
  void late_update() override;

 protected:
  void FollowTarget(float deltaTime) override;

 private:
  void HandleRotationMovement();
  void read_turn_input();
  void keep_in_view(float deltaTime);
  void apply_hold(platform::Vec3 centre);  // centre: the player's middle

  platform::Vec3 free_offset_;  // the camera's local position by the rig's rules alone
  // While held away from the rig's place: yaw and elevation as offsets (degrees) from the rig's
  // own direction, and the distance (metres), around the player's middle.
  bool holding_ = false;
  float hold_yaw_ = 0, hold_elevation_ = 0, hold_distance_ = 0;
  bool placed_ = false;        // the rig has been put on its target once
  bool stick_turned_ = false;  // x and y came from the right stick in the last frame
  presentation::PlacementMemo placement_;

  // Quat::euler of the last angles asked at one place: the rig asks the same angles frame after
  // frame, and the sines are worked out again only when one of them has changed.
  class EulerMemo {
   public:
    const platform::Quat& operator()(float x_deg, float y_deg, float z_deg);

   private:
    float angles_[3] = {};
    bool valid_ = false;
    platform::Quat rotation_;
  };
  EulerMemo rig_turn_, pivot_turn_, cam_pitch_;
};
