// What the scene is seen through and lit by: cameras and lights.
#include "platform/core/camera.h"

#include "platform/core/engine.h"

namespace platform {

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("depth", &Camera::depth)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background);
}
TORVANE_REGISTER(Camera)

Camera* Camera::active(const Engine& engine) {
  Camera* best = nullptr;
  for (Camera* c : engine.find_objects_of_type<Camera>())
    if (c->enabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("kind", &Light::kind).field("color", &Light::color).field("intensity", &Light::intensity);
}
TORVANE_REGISTER(Light)

}  // namespace platform
