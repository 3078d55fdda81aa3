// Mini-map of the map markers; see minimap.h.
#include "app/render/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/map_marker.h"

namespace render {

std::vector<MinimapDot> minimap_dots(const platform::Engine& engine, platform::Vec3 centre, platform::Vec3 heading,
                                     float range) {
  std::vector<MinimapDot> out;
  float hx = heading.x, hz = heading.z;
  float hl = std::sqrt(hx * hx + hz * hz);
  if (hl < 1e-5f) {
    hx = 0;
    hz = 1;
  } else {
    hx /= hl;
    hz /= hl;
  }
  // In a left-handed world with y up, the right of forward (x, z) is (z, -x).
  const float rx = hz, rz = -hx;
  if (range <= 0) range = 1;
  for (platform::MapMarker* m : engine.find_objects_of_type<platform::MapMarker>()) {
    if (!m->enabled()) continue;
    platform::Vec3 d = m->object()->position() - centre;
    MinimapDot dot;
    dot.x = (d.x * rx + d.z * rz) / range;
    dot.y = (d.x * hx + d.z * hz) / range;
    dot.color = m->color;
    float len = std::sqrt(dot.x * dot.x + dot.y * dot.y);
    if (len > 1) {
      dot.x /= len;
      dot.y /= len;
      dot.clamped = true;
    }
    out.push_back(dot);
  }
  return out;
}

MinimapPlace minimap_place(float width, float height, const std::string& corner) {
  MinimapPlace p;
  p.radius = std::min(width, height) * 0.12f;
  const float margin = p.radius * 0.25f + 8;
  // Below the top row of the HUD (pause, objective, clock), above the bottom row of controls.
  const float top_band = height * 0.13f;
  const bool left = corner.find("left") != std::string::npos, bottom = corner.find("bottom") != std::string::npos;
  p.x = left ? margin + p.radius : width - margin - p.radius;
  p.y = bottom ? height - margin - p.radius : top_band + p.radius;
  return p;
}

float minimap_bearing(platform::Vec3 d) {
  if (d.x * d.x + d.z * d.z < 1e-10f) return 0;
  return std::atan2(d.x, d.z);
}

void draw_minimap(ImDrawList& draw, ImVec2 centre, float radius, const std::vector<MinimapDot>& dots, float facing,
                  float view) {
  draw.AddCircleFilled(centre, radius, IM_COL32(12, 16, 22, 170), 48);
  // Where the view looks: a pale wedge from the middle, 60 degrees wide.
  constexpr float kHalfWedge = 0.52f;
  const int steps = 12;
  draw.PathLineTo(centre);
  for (int i = 0; i <= steps; ++i) {
    const float a = view - kHalfWedge + 2 * kHalfWedge * static_cast<float>(i) / steps;
    draw.PathLineTo({centre.x + std::sin(a) * radius * 0.92f, centre.y - std::cos(a) * radius * 0.92f});
  }
  draw.PathFillConvex(IM_COL32(255, 255, 255, 56));
  draw.AddCircle(centre, radius, IM_COL32(230, 230, 230, 160), 48, 2.0f);
  draw.AddCircle(centre, radius * 0.5f, IM_COL32(230, 230, 230, 50), 32, 1.0f);
  // North on the rim.
  const char* north = "N";
  const ImVec2 size = ImGui::CalcTextSize(north);
  const ImVec2 at{centre.x - size.x * 0.5f, centre.y - radius + 3};
  draw.AddCircleFilled({centre.x, at.y + size.y * 0.5f}, std::max(size.x, size.y) * 0.7f, IM_COL32(12, 16, 22, 230),
                       16);
  draw.AddText(at, IM_COL32(255, 215, 90, 255), north);
  const float inner = radius - 6;
  for (const MinimapDot& d : dots) {
    ImVec2 p{centre.x + d.x * inner, centre.y - d.y * inner};
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    ImU32 col = IM_COL32(ch(d.color.r), ch(d.color.g), ch(d.color.b), d.clamped ? 170 : 255);
    float r = d.clamped ? 3.5f : 5.5f;
    draw.AddCircleFilled(p, r + 1.5f, IM_COL32(0, 0, 0, 160), 12);
    draw.AddCircleFilled(p, r, col, 12);
  }
  // The player: an arrow pointing where he faces.
  const float s = std::max(radius * 0.08f, 5.0f);
  auto turned = [&](float x, float y) {  // (x right, y up) turned clockwise by `facing`
    const float c = std::cos(facing), n = std::sin(facing);
    return ImVec2{centre.x + x * c + y * n, centre.y - (y * c - x * n)};
  };
  draw.AddTriangleFilled(turned(0, s * 1.3f), turned(s, -s), turned(-s, -s), IM_COL32(255, 255, 255, 240));
}

}  // namespace render
