// Shows an object on the mini-map.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// Shows an object on the mini-map.
class MapMarker : public Component {
  TORVANE_TYPE(MapMarker)
 public:
  Color color{1, 0.8f, 0.1f, 1};
  std::string icon;
};

}  // namespace platform
