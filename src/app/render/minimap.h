// The mini-map: every active map marker around the player, drawn as dots in a round panel in a
// corner of the screen. The map is north-up (north is the workshop's +z, the far wall seen from
// the entrance) and so never turns under the player's eyes; the player's arrow turns with him and
// a pale wedge shows where the view looks.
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

// The map's up: world north.
inline constexpr platform::Vec3 kMinimapNorth{0, 0, 1};

// The angle, clockwise from up on a north-up map, of the world direction `d` (ground plane), radians.
float minimap_bearing(platform::Vec3 d);

// Draws the panel, an "N" on its rim, the view's wedge at bearing `view` and the dots; the player
// is the arrow in the middle pointing at bearing `facing`. Points, top-left origin.
void draw_minimap(ImDrawList& draw, ImVec2 centre, float radius, const std::vector<MinimapDot>& dots, float facing,
                  float view);

}  // namespace render
