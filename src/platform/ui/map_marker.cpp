// Shows an object on the mini-map.
#include "platform/ui/map_marker.h"

#include "platform/core/engine.h"

namespace platform {

void MapMarker::reflect(TypeBuilder<MapMarker>& t) {
  t.field("color", &MapMarker::color).field("icon", &MapMarker::icon);
}
TORVANE_REGISTER(MapMarker)

}  // namespace platform
