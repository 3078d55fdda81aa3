// The mini-map: every active map marker around the player, turned so that up on the map is
// where the camera looks, drawn as dots in a round panel in a corner of the screen.
#pragma once
#include <imgui.h>

#include <vector>

#include "platform/core/math.h"

namespace platform {
class Engine;
}

namespace shell {

struct MinimapDot {
  float x = 0, y = 0;  // -1 to 1 across the map, y up; on the rim when `clamped`
  platform::Color color;
  bool clamped = false;  // farther than the map's range
};

// Markers around `centre` (world), within `range` metres, with the map turned so that the
// direction `heading` (world, on the ground plane) points up.
std::vector<MinimapDot> minimap_dots(const platform::Engine& engine, platform::Vec3 centre, platform::Vec3 heading,
                                     float range);

// Draws the panel and the dots; the player is the arrow in the middle. Points, top-left origin.
void draw_minimap(ImDrawList& draw, ImVec2 centre, float radius, const std::vector<MinimapDot>& dots);

}  // namespace shell
