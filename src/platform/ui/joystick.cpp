// On-screen joystick driven by touches or the mouse.
#include "platform/ui/joystick.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace platform {

// Turns a pointer held on the base into a direction and moves the knob to match. update() chooses
// the finger or mouse that owns the stick, remembers it in finger_, and feeds its positions to
// pointer_down(), drag() and pointer_up(). Those end in set_knob(), the one place that changes
// direction_, so the direction and the knob stay together.
void Joystick::reflect(TypeBuilder<Joystick>& t) {
  t.field("knob", &Joystick::knob).field("handleRange", &Joystick::handleRange).field("deadZone", &Joystick::deadZone);
}
TORVANE_REGISTER(Joystick)

bool Joystick::is_usable() const {
  if (!is_active_and_enabled()) return false;
  const Image* base = object()->get_component<Image>();
  if (base && (!base->enabled() || !base->raycastTarget)) return false;
  if (knob)
    if (const Image* k = knob->object()->get_component<Image>(); k && !k->enabled()) return false;
  return true;
}

Rect Joystick::base_rect() const {
  const Input& in = engine().input();
  return ui_rect(*object(), static_cast<float>(in.screen_width), static_cast<float>(in.screen_height));
}

float Joystick::pixel_scale() const {
  const Input& in = engine().input();
  Vec2 ref{1280, 720};
  if (const Canvas* c = ui_canvas(*object())) ref = c->referenceResolution;
  if (ref.x <= 0 || ref.y <= 0) return 1;
  // The same scale ui_rect applies: halfway between matching width and height.
  return std::sqrt((static_cast<float>(in.screen_width) / ref.x) * (static_cast<float>(in.screen_height) / ref.y));
}

void Joystick::pointer_down(Vec2 screen_pos) {
  if (!is_usable() || !base_rect().contains(screen_pos)) return;
  pressed_ = true;
  drag(screen_pos);
}

void Joystick::drag(Vec2 screen_pos) {
  if (!pressed_) return;
  Rect r = base_rect();
  Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  float range = handleRange * pixel_scale();
  if (range <= 0) return;
  // On a 1920x1080 screen with a 1280x720 reference, the scale is 1.5 and the default range 60 *
  // 1.5 = 90 pixels. A pointer 45 pixels right of centre gives 0.5, 180 gives 2 and is cut to 1,
  // and 8 gives about 0.09, which the default dead zone turns into zero.
  Vec2 d = (screen_pos - centre) * (1.0f / range);
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len > 1) d = d * (1.0f / len);
  if (len < deadZone) d = {};
  set_knob(d);
}

void Joystick::pointer_up() {
  pressed_ = false;
  finger_ = -2;
  set_knob({});
}

void Joystick::set_knob(Vec2 dir) {
  direction_ = dir;
  // Uses reference pixels, so the screen scale is not applied here.
  if (knob) knob->set_anchored_position(dir * handleRange);
}

void Joystick::update() {
  if (!is_usable()) {
    // Without this, a stick switched off in mid-drag would keep its last direction.
    if (pressed_) pointer_up();
    return;
  }
  const Input& in = engine().input();
  for (const Touch& t : in.touches) {
    if (finger_ == -2 && t.phase == TouchPhase::Began && base_rect().contains(t.position)) {
      finger_ = t.finger_id;
      pointer_down(t.position);
    } else if (t.finger_id == finger_) {
      if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled)
        pointer_up();
      else
        drag(t.position);
    }
  }
  // A new mouse press counts only while there are no touches, but a mouse drag already under way
  // continues beside them.
  if (in.touches.empty() || finger_ == -1) {
    if (finger_ == -2 && in.get_mouse_button_down(0) && base_rect().contains(in.mouse_position)) {
      finger_ = -1;
      pointer_down(in.mouse_position);
    } else if (finger_ == -1) {
      if (in.get_mouse_button(0))
        drag(in.mouse_position);
      else
        pointer_up();
    }
  }
}

void Joystick::on_disable() {
  pointer_up();
}

}  // namespace platform
