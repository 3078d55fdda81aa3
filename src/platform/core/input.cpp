// Input state as the host reports it.
#include "platform/core/input.h"

namespace platform {

// Answers queries on the state the host wrote and ends each frame. Names and pointers the host
// never reported read as zero or false, without being added to the maps. end_frame drops one-frame
// edges but keeps held state.
float Input::get_axis(const std::string& name) const {
  auto it = axes.find(name);
  return it == axes.end() ? 0.0f : it->second;
}

bool Input::get_key(const std::string& k) const {
  auto it = keys_held.find(k);
  return it != keys_held.end() && it->second;
}

bool Input::get_key_down(const std::string& k) const {
  auto it = keys_down.find(k);
  return it != keys_down.end() && it->second;
}

bool Input::is_pointer_over_ui(int pointer_id) const {
  auto it = pointer_over_ui.find(pointer_id);
  return it != pointer_over_ui.end() && it->second;
}

void Input::end_frame() {
  for (int i = 0; i < 3; ++i) mouse_down[i] = mouse_up[i] = false;
  keys_down.clear();
  back_pressed = false;
  // Must be copied last in the frame: run_held going from false to true makes run_pressed true
  // until this line, then false.
  run_was_held_ = run_held;
}

}  // namespace platform
