// What the scene is seen through and lit by: cameras and lights.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

class Camera : public Component {
  TORVANE_TYPE(Camera)
 public:
  float depth = 0;
  float fieldOfView = 60;
  float nearClip = 0.1f;
  float farClip = 500;
  Color background{0.25f, 0.3f, 0.35f, 1};

  // The camera the player sees through: the enabled one on an active object with the highest
  // depth, the first in scene order on a tie; nullptr when there is none.
  static Camera* active(const Engine& engine);
};

class Light : public Component {
  TORVANE_TYPE(Light)
 public:
  std::string kind = "directional";
  Color color{1, 1, 1, 1};
  float intensity = 1;
};

}  // namespace platform
