// On-screen joystick: a UI base with a knob that reports a direction from a pointer pressed on the
// base and dragged. Disabling the base's or the knob's image, or making the base stop receiving
// touches, switches it off.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace platform {

class Joystick : public Behaviour {
  TORVANE_TYPE(Joystick)
 public:
  Ref<RectTransform> knob;  // moves with the pointer, anchored at the base's centre
  float handleRange = 60;   // knob travel at full tilt, reference pixels
  float deadZone = 0.1f;    // tilts below this fraction read as none

  // Direction of the knob, each axis -1 to 1, length at most 1; zero while released or off.
  Vec2 direction() const { return direction_; }
  bool is_pressed() const { return pressed_; }
  bool is_usable() const;

  // Pointer positions in screen pixels, origin at the bottom left (what Input reports).
  void pointer_down(Vec2 screen_pos);
  void drag(Vec2 screen_pos);
  void pointer_up();

  void update() override;
  void on_disable() override;

 private:
  Rect base_rect() const;
  float pixel_scale() const;  // screen pixels per reference pixel
  void set_knob(Vec2 dir);

  Vec2 direction_{};
  bool pressed_ = false;
  int finger_ = -2;  // the touch that holds the knob; -1 the mouse, -2 none
};

}  // namespace platform
