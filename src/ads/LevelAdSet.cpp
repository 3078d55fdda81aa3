// Ad slot layout: both corner offsets to zero.
#include "ads/LevelAdSet.h"

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// Zeroes both offsets once at start, which puts the rectangle's corners on its anchors; without a
// RectTransform it logs the object's path and changes nothing.
void LevelAdSet::reflect(platform::TypeBuilder<LevelAdSet>&) {}
TORVANE_REGISTER(LevelAdSet)

void LevelAdSet::start() {
  auto* rect = object()->get_component<platform::RectTransform>();
  if (!rect) {
    engine().log().error("LevelAdSet: " + object()->path() + " has no RectTransform");
    return;
  }
  rect->offsetMin = {0, 0};
  rect->offsetMax = {0, 0};
}
