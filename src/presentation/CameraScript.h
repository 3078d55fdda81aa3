// Turns its object around a target while the primary mouse button is held (the model shown for
// turning on character selection).
#pragma once
#include "platform/core/behaviour.h"

class CameraScript : public platform::Behaviour {
  TORVANE_TYPE(CameraScript)
 public:
  bool MouseClick = false;      // a drag is in progress
  float cameraRotateSpeed = 5;  // degrees per unit of "Mouse X"
  platform::Ref<platform::SceneObject> RotateTarget;

  void update() override;
};
