// Rig discovery: the camera and its pivot inside the rig.
#include "presentation/PivotBasedRigCamera.h"

#include "platform/core/camera.h"
#include "platform/core/engine.h"

// Looks up the first camera on the rig or below it once, in awake, and takes that camera's parent
// as the pivot, replacing whatever either reflected reference held before.
void PivotBasedRigCamera::reflect(platform::TypeBuilder<PivotBasedRigCamera>& t) {
  t.field("m_Cam", &PivotBasedRigCamera::m_Cam);
  t.field("m_Pivot", &PivotBasedRigCamera::m_Pivot);
  t.field("m_LastTargetPosition", &PivotBasedRigCamera::m_LastTargetPosition);
}
TORVANE_REGISTER(PivotBasedRigCamera)

void PivotBasedRigCamera::awake() {
  platform::Camera* cam = object()->get_component_in_children<platform::Camera>();
  m_Cam = cam ? cam->object() : nullptr;
  // With the camera on the rig object itself, this is the rig's own parent, not a child.
  m_Pivot = cam ? cam->object()->parent() : nullptr;
  // Not fatal: both references stay null, so code using them has to check.
  if (!cam)
    engine().log().error("PivotBasedRigCamera: rig \"" + object()->path() +
                         "\" has no camera below it; only the rig itself will move");
}
