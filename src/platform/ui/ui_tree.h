// The UI widgets of the running scene in drawing order, with their screen rectangles, and the
// raycast that finds the widget under a pointer. Hosts route pointers with it; the game asks it
// what is drawn over a widget.
#pragma once
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

namespace platform {

class Engine;

struct UiWidget {
  SceneObject* object = nullptr;
  Rect rect;        // pixels, origin at the bottom left
  float scale = 1;  // reference-resolution pixels to screen pixels (font sizes)
};

// Canvas scale matching width and height equally (the geometric mean of both ratios).
float canvas_scale(const Canvas& canvas, float screen_w, float screen_h);

// Every active object with a rectangle under an active, enabled canvas. Canvases come by sorting
// order (ties in scene order); inside a canvas, parents before children in child order, so later
// entries draw over earlier ones. A nested canvas is drawn in its own turn.
std::vector<UiWidget> collect_ui(const Engine& engine, float screen_w, float screen_h);

// Whether a widget stops pointers: an enabled image that receives touches, or, on an object with no
// image, a button, pointer-event receiver or slider (which then counts as its own graphic).
bool takes_pointer(const SceneObject& object);

// Index of the topmost widget at p that takes pointers; -1 when the pointer is over no UI.
int ui_hit(const std::vector<UiWidget>& widgets, Vec2 p);

// Whether something drawn after `object` stops pointers at the centre of its rectangle (its own
// children do not count). False when the object is not drawn at all.
bool ui_is_covered(const std::vector<UiWidget>& widgets, const SceneObject& object);

// ui_is_covered for the widget at `index`, for a caller that asks it of many widgets of one list:
// `takes` keeps takes_pointer's answer for each widget once asked (sized to the list on first use).
bool ui_is_covered_at(const std::vector<UiWidget>& widgets, size_t index, std::vector<signed char>& takes);

// The object that handles a pointer for a hit widget: the widget itself or the nearest ancestor
// carrying T (as pointer events bubble up); nullptr when none does.
template <class T>
T* ui_handler(SceneObject* hit) {
  for (SceneObject* o = hit; o; o = o->parent())
    if (T* t = o->get_component<T>(); t && t->enabled()) return t;
  return nullptr;
}

}  // namespace platform
