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
  std::vector<size_t> scene_order;  // the walk's order: its object's place, then the component's
};

// Rectangles are composed from the parent's down, each widget's from the one above it, with the
// same arithmetic as ui_rect, so one walk lays out the whole canvas.
void collect_below(SceneObject& object, const Rect& parent, float k, float scale, std::vector<UiWidget>& out) {
  if (!object.active_self()) return;
  Rect r = parent;
  if (const auto* rt = object.get_component<RectTransform>()) {
    r = detail::child_rect(parent, *rt, k);
    out.push_back({&object, r, scale});
  }
  for (SceneObject* child : object.children()) {
    if (child->get_component<Canvas>()) continue;  // a nested canvas is drawn in its own turn
    collect_below(*child, r, k, scale, out);
  }
}

}  // namespace

float canvas_scale(const Canvas& canvas, float screen_w, float screen_h) {
  const float rw = canvas.referenceResolution.x, rh = canvas.referenceResolution.y;
  if (rw <= 0 || rh <= 0 || screen_w <= 0 || screen_h <= 0) return 1;
  return std::sqrt((screen_w / rw) * (screen_h / rh));
}

std::vector<UiWidget> collect_ui(const Engine& engine, float screen_w, float screen_h) {
  // The enabled canvases on objects active in the hierarchy, in the order a walk of the scenes
  // meets them (what find_objects_of_type gives), then by sorting order.
  std::vector<CanvasEntry> canvases;
  for (const Canvas* c : Canvas::live()) {
    SceneObject* o = c->object();
    if (!o || !c->is_alive() || !c->enabled() || !o->active_in_hierarchy() || &o->engine() != &engine) continue;
    std::vector<size_t> order = engine.scene_order(o);
    if (order.empty()) continue;  // in neither the active scene nor the survivors
    const auto& comps = o->components();
    for (size_t i = 0; i < comps.size(); ++i)
      if (comps[i].get() == c) order.push_back(i);
    canvases.push_back({const_cast<Canvas*>(c), std::move(order)});
  }
  std::sort(canvases.begin(), canvases.end(),
            [](const CanvasEntry& a, const CanvasEntry& b) { return a.scene_order < b.scene_order; });
  std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  std::vector<UiWidget> out;
  for (const CanvasEntry& e : canvases) {
    SceneObject& root = *e.canvas->object();
    const float scale = canvas_scale(*e.canvas, screen_w, screen_h);
    // As ui_rect lays out: the canvas object fills the screen, at the scale of its first canvas.
    const Rect full{0, 0, screen_w, screen_h};
    const float k = detail::layout_scale(root.get_component<Canvas>()->referenceResolution, screen_w, screen_h);
    if (root.get_component<RectTransform>()) out.push_back({&root, full, scale});
    for (SceneObject* child : root.children()) {
      if (child->get_component<Canvas>()) continue;
      collect_below(*child, full, k, scale, out);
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
  std::vector<signed char> takes;
  return ui_is_covered_at(widgets, static_cast<size_t>(at - widgets.begin()), takes);
}

bool ui_is_covered_at(const std::vector<UiWidget>& widgets, size_t index, std::vector<signed char>& takes) {
  if (takes.size() != widgets.size()) takes.assign(widgets.size(), -1);
  const UiWidget& at = widgets[index];
  const Vec2 centre{at.rect.x + at.rect.w / 2, at.rect.y + at.rect.h / 2};
  // The raycast from the top, stopped where it reaches the widget itself: only something drawn
  // after it can cover it.
  for (size_t i = widgets.size(); i-- > index + 1;) {
    if (!widgets[i].rect.contains(centre)) continue;
    if (takes[i] < 0) takes[i] = takes_pointer(*widgets[i].object) ? 1 : 0;
    if (!takes[i]) continue;
    for (const SceneObject* o = widgets[i].object; o; o = o->parent())
      if (o == at.object) return false;  // its own child
    return true;
  }
  return false;
}

}  // namespace platform
