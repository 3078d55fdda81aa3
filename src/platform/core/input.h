// Input and screen: touches, mouse, keys and axes as the host reports them each frame.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int finger_id = 0;
  Vec2 position;  // pixels, origin at the bottom left
  Vec2 delta;     // pixels since the last frame
  TouchPhase phase = TouchPhase::Began;
};

// The kind of device the player used last, so the game can speak of the controls in his hands.
enum class InputKind { Touch, Mouse, Keyboard, Gamepad };

class Input {
 public:
  // Set by the host before each frame.
  std::vector<Touch> touches;
  Vec2 mouse_position;
  // "Horizontal", "Vertical" (walking, -1 to 1), "Mouse X", "Mouse Y" (0.1 a pixel), "Look X",
  // "Look Y" (a gamepad's right stick, -1 to 1, up positive), ...
  std::map<std::string, float> axes;
  bool mouse_held[3] = {false, false, false};
  bool mouse_down[3] = {false, false, false};  // pressed this frame
  bool mouse_up[3] = {false, false, false};    // released this frame
  std::map<std::string, bool> keys_held;       // "escape", "left shift", "w", ...
  std::map<std::string, bool> keys_down;
  // The host's answer to "is this pointer over a UI widget that takes touches?"; -1 = the mouse.
  std::map<int, bool> pointer_over_ui;
  // The back key went down this frame (Escape on a desktop, the phone's back gesture). Hosts only
  // report it; one behaviour of the game decides what it closes or opens.
  bool back_pressed = false;
  // The run key is held (Shift on a keyboard); the movement controller works its run control with it.
  bool run_held = false;
  // Set by the host from the latest press or move: a key, a pad's button or stick, a finger, the
  // mouse. The game picks the words its hints and buttons use from it.
  InputKind last_input = InputKind::Mouse;
  bool run_pressed() const { return run_held && !run_was_held_; }
  bool run_released() const { return !run_held && run_was_held_; }

  float get_axis(const std::string& name) const;
  bool get_mouse_button(int b) const { return b >= 0 && b < 3 && mouse_held[b]; }
  bool get_mouse_button_down(int b) const { return b >= 0 && b < 3 && mouse_down[b]; }
  bool get_mouse_button_up(int b) const { return b >= 0 && b < 3 && mouse_up[b]; }
  bool get_key(const std::string& k) const;
  bool get_key_down(const std::string& k) const;
  int touch_count() const { return static_cast<int>(touches.size()); }
  const Touch& get_touch(int i) const { return touches.at(static_cast<size_t>(i)); }
  bool is_pointer_over_ui(int pointer_id = -1) const;

  // Screen.
  int screen_width = 1280;
  int screen_height = 720;
  float dpi = 160;
  enum class CursorLock { None, Locked, Confined } cursor_lock = CursorLock::None;
  bool cursor_visible = true;
  int sleep_timeout = -2;  // -1 never sleep, -2 system setting
  bool touch_supported = true;

  // Clears the per-frame edges; called by the engine at the end of a frame.
  void end_frame();

 private:
  bool run_was_held_ = false;  // at the end of the last frame
};

}  // namespace platform
