// UI widgets and their layout.
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace platform {

// Implements the UI components' scene-data registration, state changes and layout. Taps and
// presses first check that the widget can take them, then are recorded as engine events, then run
// the listeners. Layout is computed on request, not stored: ui_rect climbs to the nearest canvas
// and composes rectangles back down with child_rect, so a fill anchor moved by a slider shows in
// the next layout.
void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("offsetMin", &RectTransform::offsetMin)
      .field("offsetMax", &RectTransform::offsetMax);
}
TORVANE_REGISTER(RectTransform)

Vec2 RectTransform::anchored_position() const {
  return (offsetMin + offsetMax) * 0.5f;
}

// Recentres both offsets on p. With the default offsets (-50, -15) and (50, 15), p = (10, 20)
// gives (-40, 5) and (60, 35).
void RectTransform::set_anchored_position(Vec2 p) {
  Vec2 s = size();
  offsetMin = p - s * 0.5f;
  offsetMax = p + s * 0.5f;
}

Canvas::Canvas() {
  live_list().push_back(this);
}

Canvas::~Canvas() {
  auto& all = live_list();
  // The constructor adds each canvas once and copying is deleted, so the search finds its entry;
  // erasing end() would be undefined.
  all.erase(std::find(all.begin(), all.end(), this));
}

std::vector<const Canvas*>& Canvas::live_list() {
  static auto* all = new std::vector<const Canvas*>;  // never freed: a canvas may outlive static destruction
  return *all;
}

void Canvas::reflect(TypeBuilder<Canvas>& t) {
  t.field("sortingOrder", &Canvas::sortingOrder).field("referenceResolution", &Canvas::referenceResolution);
}
TORVANE_REGISTER(Canvas)

void Text::reflect(TypeBuilder<Text>& t) {
  // The property writes text_ directly, so text set through it records no event, unlike set_text.
  t.property<std::string>(
      "text", [](const Text& x) { return x.text(); }, [](Text& x, const std::string& v) { x.text_ = v; });
  t.field("fontSize", &Text::fontSize).field("color", &Text::color).field("alignment", &Text::alignment);
}
TORVANE_REGISTER(Text)

void Text::set_text(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  if (object()) engine().events().record("ui text changed", {{"object", object()->path()}, {"text", t}});
}

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("raycastTarget", &Image::raycastTarget)
      .field("fillAmount", &Image::fillAmount)
      .field("sliceBorder", &Image::sliceBorder)
      .field("cornerRadius", &Image::cornerRadius);
}
TORVANE_REGISTER(Image)

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("minValue", &Slider::minValue).field("maxValue", &Slider::maxValue);
  t.property<float>(
      "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.set_value(v); });
  t.field("interactable", &Slider::interactable).field("fillRect", &Slider::fillRect);
}
TORVANE_REGISTER(Slider)

void Slider::set_value(float v) {
  // Sorting the limits lets minValue exceed maxValue, since std::clamp is undefined when its low
  // bound is above its high one. With limits 10 and 0, a value of 12 becomes 10.
  value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  apply_fill();
}

// The value may be loaded before the fill's reference is: the first activation catches up.
void Slider::on_first_activation() {
  apply_fill();
}

void Slider::apply_fill() {
  RectTransform* fill = fillRect.get();
  if (!fill) return;
  const float span = maxValue - minValue;
  // Equal limits would divide by zero, so the bar is then empty. With limits 0 and 10, value 2.5
  // and the left anchor at 0.2, t is 0.25 and the right anchor lands at 0.2 + 0.8 * 0.25 = 0.4.
  const float t = span != 0 ? std::clamp((value_ - minValue) / span, 0.0f, 1.0f) : 0.0f;
  fill->anchorMax.x = fill->anchorMin.x + (1.0f - fill->anchorMin.x) * t;
}

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}
TORVANE_REGISTER(Button)

bool Button::click() {
  if (!interactable || !is_active_and_enabled()) return false;
  // Recorded before the listeners run, so the click precedes the events they cause.
  engine().events().record("button click", {{"object", object()->path()}});
  onClick.invoke();
  return true;
}

void PointerEvents::reflect(TypeBuilder<PointerEvents>& t) {
  t.field("onPointerDown", &PointerEvents::onPointerDown).field("onPointerUp", &PointerEvents::onPointerUp);
}
TORVANE_REGISTER(PointerEvents)

void PointerEvents::press() {
  if (!is_active_and_enabled()) return;
  // Set before the listeners run, so they already see is_pressed() as true.
  pressed_ = true;
  engine().events().record("pointer down", {{"object", object()->path()}});
  onPointerDown.invoke();
}

// Checks only pressed_, so a press still ends after the widget was hidden or disabled. Clearing
// the flag first makes a release from inside a listener do nothing.
void PointerEvents::release() {
  if (!pressed_) return;
  pressed_ = false;
  if (object()) engine().events().record("pointer up", {{"object", object()->path()}});
  onPointerUp.invoke();
}

void ScrollRect::reflect(TypeBuilder<ScrollRect>& t) {
  t.field("content", &ScrollRect::content)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical)
      .field("normalizedPosition", &ScrollRect::normalizedPosition);
}
TORVANE_REGISTER(ScrollRect)

Canvas* ui_canvas(const SceneObject& widget) {
  return widget.get_component_in_parent<Canvas>();
}

float detail::layout_scale(Vec2 ref, float screen_w, float screen_h) {
  // Scale between matching width and matching height, half each (geometric mean).
  const float sx = ref.x > 0 ? screen_w / ref.x : 1, sy = ref.y > 0 ? screen_h / ref.y : 1;
  return std::sqrt(sx * sy);
}

// Anchors scale with the parent, offsets with k. In a 2560x1440 parent with k = 2, the default
// RectTransform gives x 1280 - 100 = 1180, y 720 - 30 = 690, width 200 and height 60.
Rect detail::child_rect(const Rect& r, const RectTransform& rt, float k) {
  const float x0 = r.x + r.w * rt.anchorMin.x + rt.offsetMin.x * k;
  const float y0 = r.y + r.h * rt.anchorMin.y + rt.offsetMin.y * k;
  const float x1 = r.x + r.w * rt.anchorMax.x + rt.offsetMax.x * k;
  const float y1 = r.y + r.h * rt.anchorMax.y + rt.offsetMax.y * k;
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect ui_rect(const SceneObject& widget, float screen_w, float screen_h) {
  // Chain from the canvas down to the widget.
  std::vector<const SceneObject*> chain;
  const SceneObject* canvas_obj = nullptr;
  // Stops at the nearest canvas, so a widget in a nested canvas is laid out against the whole
  // screen, not the outer canvas's rectangles.
  for (const SceneObject* o = &widget; o; o = o->parent()) {
    chain.push_back(o);
    if (o->get_component<Canvas>()) {
      canvas_obj = o;
      break;
    }
  }
  Vec2 ref{1280, 720};
  if (canvas_obj) ref = canvas_obj->get_component<Canvas>()->referenceResolution;
  const float k = detail::layout_scale(ref, screen_w, screen_h);
  Rect r{0, 0, screen_w, screen_h};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const SceneObject* o = *it;
    // The canvas object keeps the full screen even if it has a RectTransform; an object without
    // one passes its parent's rectangle on.
    if (o == canvas_obj) continue;
    if (const RectTransform* rt = o->get_component<RectTransform>()) r = detail::child_rect(r, *rt, k);
  }
  return r;
}

}  // namespace platform
