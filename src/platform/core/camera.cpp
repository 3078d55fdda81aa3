// What the scene is seen through and lit by: cameras and lights.
#include "platform/core/camera.h"

#include <algorithm>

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

namespace {

size_t component_index(const Camera* c) {
  const auto& list = c->object()->components();
  return static_cast<size_t>(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }) -
                             list.begin());
}

}  // namespace

// Asked every frame by the player's controller and the renderer, so it reads the engine's camera
// list instead of walking the scene; only a tie in depth needs the scene order.
Camera* Camera::active(const Engine& engine) {
  Camera* best = nullptr;
  std::vector<size_t> best_order;
  bool best_order_known = false;
  for (Camera* c : engine.cameras()) {
    if (!c || !c->enabled() || !c->object()->active_in_hierarchy()) continue;
    if (best && c->depth < best->depth) continue;
    if (best && c->depth == best->depth) {
      std::vector<size_t> order = engine.scene_order(c->object());
      if (order.empty()) continue;  // in no scene the look-ups see
      if (!best_order_known) {
        best_order = engine.scene_order(best->object());
        best_order_known = true;
      }
      if (order > best_order) continue;
      if (order == best_order && component_index(c) > component_index(best)) continue;
      best = c;
      best_order = std::move(order);
      continue;
    }
    if (!engine.in_scene_walk(c->object())) continue;
    best = c;
    best_order_known = false;
  }
  return best;
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("kind", &Light::kind).field("color", &Light::color).field("intensity", &Light::intensity);
}
TORVANE_REGISTER(Light)

}  // namespace platform
