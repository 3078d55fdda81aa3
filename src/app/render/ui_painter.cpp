// Canvas UI drawing; see ui_painter.h.
#include "app/render/ui_painter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <string>

#include "app/render/pointer_router.h"
#include "app/render/texture_cache.h"
#include "platform/ui/ui.h"

namespace render {
namespace {

// How a button's looks tint its graphic.
constexpr platform::Color kHovered{0.88f, 0.88f, 0.88f, 1};
constexpr platform::Color kPressed{0.66f, 0.66f, 0.66f, 1};
constexpr platform::Color kGreyed{0.6f, 0.6f, 0.6f, 0.55f};

platform::Color times(platform::Color a, platform::Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

ImU32 to_u32(platform::Color c) {
  auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// A button that cannot be pressed greys everything drawn inside it, its label included, up to a
// button of its own inside it (a locked level's "Watch ad" overlay can be pressed).
bool under_greyed_button(const platform::SceneObject& o) {
  for (const platform::SceneObject* p = &o; p; p = p->parent())
    if (auto* b = p->get_component<platform::Button>(); b && b->enabled()) return !b->interactable;
  return false;
}

platform::Color button_tint(const platform::Button* b, const PointerRouter* router) {
  if (!b || !b->enabled() || !b->interactable || !router) return {1, 1, 1, 1};
  if (router->is_pressed(b)) return kPressed;
  if (router->hovered() == b) return kHovered;
  return {1, 1, 1, 1};
}

struct Box {
  ImVec2 min, max;  // points, top left and bottom right
};

Box box_of(const platform::Rect& r, const ScreenMapping& m) {
  ImVec2 top_left = m.to_points(r.x, r.y + r.h);
  ImVec2 bottom_right = m.to_points(r.x + r.w, r.y);
  return {top_left, bottom_right};
}

// A sprite in nine pieces: corners at their size, edges stretched one way, the middle both.
// `border` is in points on screen, `uv_border` the same edge as a fraction of the sprite.
void paint_nine_slice(ImDrawList& draw, ImTextureID tex, Box b, float border, ImVec2 uv_border, ImVec2 half_texel,
                      ImU32 color) {
  const float w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  // A box smaller than two borders shrinks them evenly, so the corners still meet.
  const float k = std::min({1.0f, w * 0.5f / std::max(border, 1e-3f), h * 0.5f / std::max(border, 1e-3f)});
  const float bx = border * k, by = border * k;
  const float xs[4] = {b.min.x, b.min.x + bx, b.max.x - bx, b.max.x};
  const float ys[4] = {b.min.y, b.min.y + by, b.max.y - by, b.max.y};
  // Corners end on the border; the stretched pieces start half a texel inside it, so filtering
  // does not smear the border's texels across the whole middle.
  const float us[4] = {0, uv_border.x, 1 - uv_border.x, 1};
  const float vs[4] = {0, uv_border.y, 1 - uv_border.y, 1};
  const float um[2] = {uv_border.x + half_texel.x, 1 - uv_border.x - half_texel.x};
  const float vm[2] = {uv_border.y + half_texel.y, 1 - uv_border.y - half_texel.y};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      if (xs[col + 1] - xs[col] < 0.01f || ys[row + 1] - ys[row] < 0.01f) continue;
      const float u0 = col == 1 ? um[0] : us[col], u1 = col == 1 ? um[1] : us[col + 1];
      const float v0 = row == 1 ? vm[0] : vs[row], v1 = row == 1 ? vm[1] : vs[row + 1];
      draw.AddImage(tex, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {u0, v0}, {u1, v1}, color);
    }
}

void paint_image(ImDrawList& draw, const platform::Image& image, Box b, platform::Color tint, TextureCache* textures,
                 float points_per_ref_pixel) {
  platform::Color c = times(image.color, tint);
  if (c.a <= 0.001f) return;
  float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  ImVec2 max{b.min.x + (b.max.x - b.min.x) * fill, b.max.y};
  GLuint tex = image.sprite && textures ? textures->texture(*image.sprite) : 0;
  const auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex));
  if (tex && image.sliceBorder > 0 && fill >= 1) {
    const platform::Bitmap& px = *image.sprite->image;
    const ImVec2 uv{std::min(0.5f, image.sliceBorder / static_cast<float>(std::max(px.width, 1))),
                    std::min(0.5f, image.sliceBorder / static_cast<float>(std::max(px.height, 1)))};
    const ImVec2 half{0.5f / static_cast<float>(std::max(px.width, 1)),
                      0.5f / static_cast<float>(std::max(px.height, 1))};
    paint_nine_slice(draw, id, b, image.sliceBorder * points_per_ref_pixel, uv, half, to_u32(c));
  } else if (tex) {
    draw.AddImage(id, b.min, max, {0, 0}, {fill, 1}, to_u32(c));
  } else {
    const float radius =
        std::min({image.cornerRadius * points_per_ref_pixel, (max.x - b.min.x) * 0.5f, (max.y - b.min.y) * 0.5f});
    draw.AddRectFilled(b.min, max, to_u32(c), std::max(radius, 0.0f));
  }
}

void paint_slider(ImDrawList& draw, const platform::Slider& slider, Box b, bool has_image, platform::Color tint) {
  const float h = b.max.y - b.min.y;
  const float rounding = std::min(h * 0.5f, 8.0f);
  if (!has_image) draw.AddRectFilled(b.min, b.max, to_u32(times({0.1f, 0.1f, 0.12f, 0.7f}, tint)), rounding);
  float span = slider.maxValue - slider.minValue;
  float t = span != 0 ? std::clamp((slider.value() - slider.minValue) / span, 0.0f, 1.0f) : 0.0f;
  const float inset = std::min(2.0f, h * 0.2f);
  ImVec2 fill_min{b.min.x + inset, b.min.y + inset};
  ImVec2 fill_max{b.min.x + inset + (b.max.x - b.min.x - 2 * inset) * t, b.max.y - inset};
  // A slider with a fill of its own (Slider::fillRect) is drawn by that widget.
  if (t > 0 && !slider.fillRect)
    draw.AddRectFilled(fill_min, fill_max, to_u32(times({0.35f, 0.78f, 0.32f, 1}, tint)), rounding);
  if (slider.interactable) {
    ImVec2 centre{fill_max.x, (b.min.y + b.max.y) * 0.5f};
    draw.AddCircleFilled(centre, std::max(h * 0.6f, 6.0f), to_u32(times({0.95f, 0.95f, 0.95f, 1}, tint)));
  }
}

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ImFont* FontSet::pick(float pixels) const {
  if (sizes.empty()) return ImGui::GetFont();
  for (const auto& [size, font] : sizes)
    if (size >= pixels * 0.95f) return font;
  return sizes.back().second;
}

void draw_text_in_rect(ImDrawList& draw, ImFont* font, float size, ImVec2 min, ImVec2 max, const char* text,
                       const std::string& alignment, ImU32 color) {
  if (!font || !text || !*text || size <= 0) return;
  const std::string a = lower(alignment);
  const bool left = a.find("left") != std::string::npos, right = a.find("right") != std::string::npos;
  const bool top = a.find("upper") != std::string::npos || a.find("top") != std::string::npos;
  const bool bottom = a.find("lower") != std::string::npos || a.find("bottom") != std::string::npos;
  const float width = std::max(max.x - min.x, 1.0f);

  // Break into lines at newlines and where words no longer fit, then place each line.
  struct Line {
    const char* begin;
    const char* end;
    float w;
  };
  std::vector<Line> lines;
  const char* end = text + std::strlen(text);
  const float scale = size / font->FontSize;
  for (const char* s = text; s < end;) {
    const char* nl = std::find(s, end, '\n');
    const char* p = s;
    if (p == nl) lines.push_back({p, p, 0});  // an empty line between two newlines
    while (p < nl) {
      const char* brk = font->CalcWordWrapPositionA(scale, p, nl, width);
      if (brk <= p) brk = p + 1;  // a glyph wider than the box still takes its own line
      const char* line_end = brk;
      while (line_end > p && line_end[-1] == ' ') --line_end;
      lines.push_back({p, line_end, font->CalcTextSizeA(size, FLT_MAX, 0, p, line_end).x});
      p = brk;
      while (p < nl && *p == ' ') ++p;
    }
    s = nl < end ? nl + 1 : end;
  }
  const float total_h = size * static_cast<float>(lines.size());
  float y = top ? min.y : bottom ? max.y - total_h : (min.y + max.y - total_h) * 0.5f;
  for (const Line& l : lines) {
    float x = left ? min.x : right ? max.x - l.w : (min.x + max.x - l.w) * 0.5f;
    draw.AddText(font, size, {x, y}, color, l.begin, l.end);
    y += size;
  }
}

void paint_ui(ImDrawList& draw, const std::vector<platform::UiWidget>& widgets, const UiPaintContext& ctx) {
  for (const platform::UiWidget& w : widgets) {
    const platform::SceneObject& o = *w.object;
    const Box b = box_of(w.rect, ctx.mapping);
    const bool greyed = under_greyed_button(o);
    const platform::Color inherited = greyed ? kGreyed : platform::Color{1, 1, 1, 1};
    const platform::Button* button = o.get_component<platform::Button>();
    const platform::Color tint = times(inherited, button_tint(button, ctx.router));

    const platform::Image* image = o.get_component<platform::Image>();
    if (image && image->enabled())
      paint_image(draw, *image, b, tint, ctx.textures, w.scale * ctx.mapping.points_per_pixel);
    if (!image && button && button->enabled()) {
      // A button with no graphic of its own still needs to be seen.
      draw.AddRectFilled(b.min, b.max, to_u32(times({0.32f, 0.36f, 0.42f, 0.95f}, tint)), 6);
    }
    if (button && button->enabled() && button->focused) {
      // The keyboard or gamepad focus: a bright ring just outside the button.
      const ImVec2 grow(4, 4);
      draw.AddRect(ImVec2(b.min.x - grow.x, b.min.y - grow.y), ImVec2(b.max.x + grow.x, b.max.y + grow.y),
                   IM_COL32(255, 214, 64, 255), 6, 0, 4);
    }
    if (const platform::Slider* s = o.get_component<platform::Slider>(); s && s->enabled())
      paint_slider(draw, *s, b, image && image->enabled(), inherited);
    if (const platform::Text* t = o.get_component<platform::Text>(); t && t->enabled() && !t->text().empty()) {
      float px = static_cast<float>(t->fontSize) * w.scale;
      float pt = px * ctx.mapping.points_per_pixel;
      ImFont* font = ctx.fonts ? ctx.fonts->pick(px) : ImGui::GetFont();
      draw_text_in_rect(draw, font, pt, b.min, b.max, t->text().c_str(), t->alignment,
                        to_u32(times(t->color, inherited)));
    }
  }
}

}  // namespace render
