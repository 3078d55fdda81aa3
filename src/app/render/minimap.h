// The mini-map: every active map marker around the player, turned so that up on the map is
// where the camera looks, drawn as dots in a round panel in a corner of the screen.
#pragma once
#include <imgui.h>

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {
class Engine;
}

namespace render {

struct MinimapDot {
  float x = 0, y = 0;  // -1 to 1 across the map, y up; on the rim when `clamped`
  platform::Color color;
  bool clamped = false;  // farther than the map's range
};

// Markers around `centre` (world), within `range` metres, with the map turned so that the
// direction `heading` (world, on the ground plane) points up.
std::vector<MinimapDot> minimap_dots(const platform::Engine& engine, platform::Vec3 centre, platform::Vec3 heading,
                                     float range);

// Where the panel sits in a window of `width` x `height` points (top-left origin): in the corner
// named by `corner` ("top-right", "bottom-left" ...), below the top row of the HUD when at the top.
struct MinimapPlace {
  float x = 0, y = 0;  // centre
  float radius = 0;
};
MinimapPlace minimap_place(float width, float height, const std::string& corner);

// Draws the panel and the dots; the player is the arrow in the middle. Points, top-left origin.
void draw_minimap(ImDrawList& draw, ImVec2 centre, float radius, const std::vector<MinimapDot>& dots);

}  // namespace render
