// Turns pointer presses and releases (the mouse and each finger) into the UI's events: pointer
// down and up on the widget pressed, a button click when the release lands on the pressed button,
// and dragging of interactable sliders.
#pragma once
#include <map>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"

namespace render {

inline constexpr int kMousePointer = -1;  // finger ids are 0 and up

class PointerRouter {
 public:
  // Positions in pixels from the bottom left. A down over no widget is remembered as a press on
  // the scene, which keeps it from turning into a click when it is released over a button.
  void down(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui);
  void move(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui);
  void up(int pointer, platform::Vec2 p, const std::vector<platform::UiWidget>& ui);
  // Releases every held widget without clicking (focus lost, window hidden).
  void cancel_all();

  bool is_down(int pointer) const { return pointers_.count(pointer) != 0; }
  // A pointer that went down on this button is over it now (the pressed look).
  bool is_pressed(const platform::Button* button) const;
  // The button under the mouse, for the hover look.
  platform::Button* hovered() const { return hovered_.get(); }
  void set_hover(platform::Vec2 mouse, const std::vector<platform::UiWidget>& ui);
  void clear_hover() { hovered_ = nullptr; }

 private:
  struct Held {
    platform::Ref<platform::Button> button;
    platform::Ref<platform::PointerEvents> events;
    platform::Ref<platform::Slider> slider;
    bool over_button = false;
  };
  void drag_slider(Held& held, platform::Vec2 p, const std::vector<platform::UiWidget>& ui);

  std::map<int, Held> pointers_;
  platform::Ref<platform::Button> hovered_;
};

}  // namespace render
