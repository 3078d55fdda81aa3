// Collects the UI widgets in drawing order and finds the one under a pointer.
#include "app/shell/ui_tree.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace shell {
namespace {

// Builds a flat list of UI widgets in drawing order, which pointer tests then search from the top
// down. collect_ui sorts the enabled canvases and walks each one's objects, parent before
// children, so a higher index means drawn later. ui_hit scans that list backwards, and
// ui_is_covered compares its result with a widget's own place. The widgets hold plain pointers to
// scene objects, so a list must not outlive them.
struct CanvasEntry {
  platform::Canvas* canvas;
  size_t scene_order;
};

void collect_below(platform::SceneObject& object, const platform::Canvas& canvas, float scale, float w, float h,
                   std::vector<UiWidget>& out) {
  // Testing the object's own flag is enough because the walk never descends below an inactive
  // parent.
  if (!object.active_self()) return;
  // An object without a rect adds no widget, but its children are still visited.
  if (object.get_component<platform::RectTransform>()) out.push_back({&object, platform::ui_rect(object, w, h), scale});
  for (platform::SceneObject* child : object.children()) {
    // A nested canvas has its own entry in collect_ui, so walking it here too would list its
    // widgets twice.
    if (auto* nested = child->get_component<platform::Canvas>(); nested && nested != &canvas) continue;
    collect_below(*child, canvas, scale, w, h, out);
  }
}

}  // namespace

// Geometric mean of the two axis ratios: a 1600x600 screen on an 800x600 reference gives sqrt(2 *
// 1), about 1.41.
float canvas_scale(const platform::Canvas& canvas, float screen_w, float screen_h) {
  const float rw = canvas.referenceResolution.x, rh = canvas.referenceResolution.y;
  if (rw <= 0 || rh <= 0 || screen_w <= 0 || screen_h <= 0) return 1;
  return std::sqrt((screen_w / rw) * (screen_h / rh));
}

std::vector<UiWidget> collect_ui(const platform::Engine& engine, float screen_w, float screen_h) {
  std::vector<CanvasEntry> canvases;
  for (platform::Canvas* c : engine.find_objects_of_type<platform::Canvas>())
    if (c->enabled()) canvases.push_back({c, canvases.size()});
  // Stable, so canvases with equal sortingOrder keep the order in which the engine returned them.
  std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  std::vector<UiWidget> out;
  for (const CanvasEntry& e : canvases) {
    platform::SceneObject& root = *e.canvas->object();
    // find_objects_of_type only returns canvases on objects active in the hierarchy.
    const float scale = canvas_scale(*e.canvas, screen_w, screen_h);
    if (root.get_component<platform::RectTransform>())
      out.push_back({&root, platform::ui_rect(root, screen_w, screen_h), scale});
    for (platform::SceneObject* child : root.children()) {
      if (child->get_component<platform::Canvas>()) continue;
      collect_below(*child, *e.canvas, scale, screen_w, screen_h, out);
    }
  }
  return out;
}

// An Image decides alone: with raycastTarget off, even an enabled Button on the same object takes
// no pointer.
bool takes_pointer(const platform::SceneObject& object) {
  if (auto* image = object.get_component<platform::Image>()) return image->enabled() && image->raycastTarget;
  auto enabled = [](const platform::Component* c) { return c && c->enabled(); };
  return enabled(object.get_component<platform::Button>()) ||
         enabled(object.get_component<platform::PointerEvents>()) || enabled(object.get_component<platform::Slider>());
}

int ui_hit(const std::vector<UiWidget>& widgets, platform::Vec2 p) {
  for (size_t i = widgets.size(); i-- > 0;)
    if (widgets[i].rect.contains(p) && takes_pointer(*widgets[i].object)) return static_cast<int>(i);
  return -1;
}

// Only the centre point is tested, and an object absent from the list counts as uncovered.
bool ui_is_covered(const std::vector<UiWidget>& widgets, const platform::SceneObject& object) {
  auto at = std::find_if(widgets.begin(), widgets.end(), [&](const UiWidget& w) { return w.object == &object; });
  if (at == widgets.end()) return false;
  const platform::Vec2 centre{at->rect.x + at->rect.w / 2, at->rect.y + at->rect.h / 2};
  const int hit = ui_hit(widgets, centre);
  if (hit < 0 || hit <= at - widgets.begin()) return false;
  // A hit on a descendant, such as a button's own label, doesn't cover the object.
  for (const platform::SceneObject* o = widgets[static_cast<size_t>(hit)].object; o; o = o->parent())
    if (o == &object) return false;
  return true;
}

}  // namespace shell
