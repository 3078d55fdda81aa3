// The simple shapes an object draws when it names no model.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// A simple shape for the renderer: "box", "cylinder", "sphere", "capsule" or "plane".
class MeshPrimitive : public Component {
  TORVANE_TYPE(MeshPrimitive)
 public:
  std::string shape = "box";
  Vec3 size{1, 1, 1};
  Color color{0.8f, 0.8f, 0.8f, 1};
  bool glow = false;  // zone indicators and particles draw soft and unlit
};

}  // namespace platform
