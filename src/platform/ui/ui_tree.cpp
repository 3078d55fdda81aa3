// Collects the UI widgets in drawing order and finds the one under a pointer.
#include "platform/ui/ui_tree.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {
namespace {

struct CanvasEntry {
  Canvas* canvas;
  size_t scene_order;
};

void collect_below(SceneObject& object, const Canvas& canvas, float scale, float w, float h,
                   std::vector<UiWidget>& out) {
  if (!object.active_self()) return;
  if (object.get_component<RectTransform>()) out.push_back({&object, ui_rect(object, w, h), scale});
  for (SceneObject* child : object.children()) {
    if (auto* nested = child->get_component<Canvas>(); nested && nested != &canvas) continue;
    collect_below(*child, canvas, scale, w, h, out);
  }
}

}  // namespace

float canvas_scale(const Canvas& canvas, float screen_w, float screen_h) {
  const float rw = canvas.referenceResolution.x, rh = canvas.referenceResolution.y;
  if (rw <= 0 || rh <= 0 || screen_w <= 0 || screen_h <= 0) return 1;
  return std::sqrt((screen_w / rw) * (screen_h / rh));
}

std::vector<UiWidget> collect_ui(const Engine& engine, float screen_w, float screen_h) {
  if (Canvas::live_count() == 0) return {};  // a scene of thousands of objects and no UI: no walk
  std::vector<CanvasEntry> canvases;
  for (Canvas* c : engine.find_objects_of_type<Canvas>())
    if (c->enabled()) canvases.push_back({c, canvases.size()});
  std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  std::vector<UiWidget> out;
  for (const CanvasEntry& e : canvases) {
    SceneObject& root = *e.canvas->object();
    // find_objects_of_type only returns canvases on objects active in the hierarchy.
    const float scale = canvas_scale(*e.canvas, screen_w, screen_h);
    if (root.get_component<RectTransform>()) out.push_back({&root, ui_rect(root, screen_w, screen_h), scale});
    for (SceneObject* child : root.children()) {
      if (child->get_component<Canvas>()) continue;
      collect_below(*child, *e.canvas, scale, screen_w, screen_h, out);
    }
  }
  return out;
}

bool takes_pointer(const SceneObject& object) {
  if (auto* image = object.get_component<Image>()) return image->enabled() && image->raycastTarget;
  auto enabled = [](const Component* c) { return c && c->enabled(); };
  return enabled(object.get_component<Button>()) || enabled(object.get_component<PointerEvents>()) ||
         enabled(object.get_component<Slider>());
}

int ui_hit(const std::vector<UiWidget>& widgets, Vec2 p) {
  for (size_t i = widgets.size(); i-- > 0;)
    if (widgets[i].rect.contains(p) && takes_pointer(*widgets[i].object)) return static_cast<int>(i);
  return -1;
}

bool ui_is_covered(const std::vector<UiWidget>& widgets, const SceneObject& object) {
  auto at = std::find_if(widgets.begin(), widgets.end(), [&](const UiWidget& w) { return w.object == &object; });
  if (at == widgets.end()) return false;
  const Vec2 centre{at->rect.x + at->rect.w / 2, at->rect.y + at->rect.h / 2};
  const int hit = ui_hit(widgets, centre);
  if (hit < 0 || hit <= at - widgets.begin()) return false;
  for (const SceneObject* o = widgets[static_cast<size_t>(hit)].object; o; o = o->parent())
    if (o == &object) return false;
  return true;
}

}  // namespace platform
