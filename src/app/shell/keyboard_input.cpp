// Key names and movement axes; see keyboard_input.h.
#include "app/shell/keyboard_input.h"

#include <cctype>
#include <cmath>

namespace shell {

// Turns SDL key codes into key names, and held names into two smoothed movement axes. update_axes
// reduces the held keys to a target of -1, 0 or 1 per axis, and DigitalAxis moves its value
// towards that target by the time passed. Names given to key_down have to be spelled as the walk
// bindings and the arrow names are, since is_held compares them exactly.
std::string key_name(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_LGUI:
      return "left cmd";
    case SDLK_RGUI:
      return "right cmd";
    case SDLK_KP_0:
      return "[0]";
    case SDLK_KP_1:
      return "[1]";
    case SDLK_KP_2:
      return "[2]";
    case SDLK_KP_3:
      return "[3]";
    case SDLK_KP_4:
      return "[4]";
    case SDLK_KP_5:
      return "[5]";
    case SDLK_KP_6:
      return "[6]";
    case SDLK_KP_7:
      return "[7]";
    case SDLK_KP_8:
      return "[8]";
    case SDLK_KP_9:
      return "[9]";
    default:
      break;
  }
  // SDL's names lower-cased are the game's for letters, digits, arrows, "escape", "space",
  // "return", "tab", "backspace", "left shift", "right ctrl", "f1" ...
  std::string name = SDL_GetKeyName(key);
  // tolower is undefined for negative values, which a plain char can hold for the bytes of a
  // non-ASCII name.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

float DigitalAxis::update(float target, double dt) {
  const float step = static_cast<float>(dt);
  if (target == 0) {
    float fall = gravity * step;
    // Lands on 0 instead of overshooting: at gravity 12 and dt 0.01 the fall is 0.12, so 0.1
    // becomes 0, not -0.02.
    value_ = std::fabs(value_) <= fall ? 0 : value_ - std::copysign(fall, value_);
    return value_;
  }
  // Example: from 1 with target -1 and dt 0.01 the result is -0.12, not 0.88.
  if (value_ != 0 && std::signbit(value_) != std::signbit(target)) value_ = 0;
  value_ += target * sensitivity * step;
  if (std::fabs(value_) > 1) value_ = std::copysign(1.0f, value_);
  return value_;
}

void KeyboardState::update_axes(double dt, const WalkKeys& keys) {
  auto dir = [&](const std::string& plus_a, const char* plus_b, const std::string& minus_a, const char* minus_b) {
    // Opposite keys cancel to 0, and a bound key held with its arrow counts once.
    float v = 0;
    if (is_held(plus_a) || is_held(plus_b)) v += 1;
    if (is_held(minus_a) || is_held(minus_b)) v -= 1;
    return v;
  };
  horizontal_.update(dir(keys.right, "right", keys.left, "left"), dt);
  vertical_.update(dir(keys.forward, "up", keys.back, "down"), dt);
}

}  // namespace shell
