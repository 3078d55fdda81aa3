// Draws the canvas UI with Dear ImGui's draw lists: images and sprites, panels, sliders, buttons
// in their normal, hovered, pressed and greyed looks, and labels with the loaded font.
#pragma once
#include <imgui.h>

#include <utility>
#include <vector>

#include "platform/ui/ui_tree.h"

namespace render {

class PointerRouter;
class TextureCache;

// The game font at a few pixel sizes; text picks the nearest size at or above what it needs.
struct FontSet {
  std::vector<std::pair<float, ImFont*>> sizes;  // ascending
  ImFont* pick(float pixels) const;
};

// Converts UI pixels (origin bottom left) to ImGui points (origin top left).
struct ScreenMapping {
  float screen_h = 720;        // pixels
  float points_per_pixel = 1;  // below 1 on high-DPI screens
  ImVec2 to_points(float x, float y) const { return {x * points_per_pixel, (screen_h - y) * points_per_pixel}; }
};

struct UiPaintContext {
  const FontSet* fonts = nullptr;
  TextureCache* textures = nullptr;
  const PointerRouter* router = nullptr;
  ScreenMapping mapping;
};

// Paints the widgets in order; later ones over earlier ones.
void paint_ui(ImDrawList& draw, const std::vector<platform::UiWidget>& widgets, const UiPaintContext& context);

// Text laid out in a rectangle (points): wrapped to its width, aligned by a name such as
// "center", "UpperLeft" or "lower right". Also used for the GUI pass and the overlays.
void draw_text_in_rect(ImDrawList& draw, ImFont* font, float size, ImVec2 min, ImVec2 max, const char* text,
                       const std::string& alignment, ImU32 color);

}  // namespace render
