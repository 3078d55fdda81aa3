// A followed rig whose camera hangs below a pivot: finds both in the rig at creation.
#pragma once
#include "presentation/TargetFollower.h"

class PivotBasedRigCamera : public TargetFollower {
  TORVANE_TYPE(PivotBasedRigCamera)
  TORVANE_BASE(TargetFollower)
 public:
  platform::Ref<platform::SceneObject> m_Cam;    // the first camera on the rig or below it
  platform::Ref<platform::SceneObject> m_Pivot;  // the camera's parent
  platform::Vec3 m_LastTargetPosition;

  void awake() override;
};
