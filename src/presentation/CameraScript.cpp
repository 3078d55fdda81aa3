// Drag-to-orbit: this object turns about RotateTarget's up axis while the button is held.
#include "presentation/CameraScript.h"

#include "platform/core/engine.h"

void CameraScript::reflect(platform::TypeBuilder<CameraScript>& t) {
  t.field("MouseClick", &CameraScript::MouseClick);
  t.field("cameraRotateSpeed", &CameraScript::cameraRotateSpeed);
  t.field("RotateTarget", &CameraScript::RotateTarget);
}
TORVANE_REGISTER(CameraScript)

namespace {

// Turns `o` about the world axis through `pivot`: its position swings round, its facing follows.
void rotate_around(platform::SceneObject& o, platform::Vec3 pivot, platform::Vec3 axis, float degrees) {
  const platform::Quat q = platform::Quat::angle_axis(degrees, axis);
  o.set_position(pivot + q * (o.position() - pivot));
  o.set_rotation(q * o.rotation());
}

}  // namespace

void CameraScript::update() {
  const platform::Input& input = engine().input();
  if (input.get_mouse_button_down(0)) MouseClick = true;
  if (input.get_mouse_button_up(0)) {
    MouseClick = false;
    return;
  }
  if (MouseClick && RotateTarget)
    rotate_around(*object(), RotateTarget->position(), RotateTarget->up(),
                  input.get_axis("Mouse X") * cameraRotateSpeed);
}
