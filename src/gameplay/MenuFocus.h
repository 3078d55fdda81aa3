// Play without a pointer. On every screen, the arrow keys (or a gamepad's d-pad) move a visible
// focus between the buttons that can be pressed, starting on the screen's main one, and Enter (or
// the pad's south button) presses it. While a level runs the arrows walk instead, and the same
// press works the zone's button on screen, held for a long press. A mouse click or a touch hides
// the focus until a key is used again.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class MenuFocus : public platform::Behaviour {
  TORVANE_TYPE(MenuFocus)
 public:
  void update() override;

 private:
  void set_focus(platform::Button* b);
  bool level_running() const;
  void work_zone_button(bool down, bool up);

  platform::Ref<platform::Button> focus_;
  platform::Ref<platform::PointerEvents> holding_;  // the long-press button held by the key
  bool keyed_ = false;                              // the last input was a key or a pad, so the focus shows
};
