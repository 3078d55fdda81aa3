// Keys and axes as the game reads them: SDL key codes to the game's key names ("left shift",
// "escape", "w") and the smoothed "Horizontal" / "Vertical" axes of WASD and the arrow keys.
#pragma once
#include <SDL.h>

#include <set>
#include <string>

namespace shell {

// Lower-case key name in the game's spelling; "" for keys without one.
std::string key_name(SDL_Keycode key);

// A digital axis that eases towards its target like a thumbstick: towards the pressed direction
// at `sensitivity` units per second, back to 0 at `gravity` per second, and straight through 0
// when the direction flips (snap). Both ramps are short (under 0.1 s): a tap of a key walks a
// step instead of only turning the mechanic, and letting go stops him where he stands.
class DigitalAxis {
 public:
  // target: -1, 0 or 1; dt in seconds of real time.
  float update(float target, double dt);
  float value() const { return value_; }
  void reset() { value_ = 0; }

  float sensitivity = 12;
  float gravity = 12;

 private:
  float value_ = 0;
};

// The keys that walk, as the player has bound them; the arrow keys walk as well.
struct WalkKeys {
  std::string forward = "w", back = "s", left = "a", right = "d";
};

// Which keys are held, and the two movement axes derived from them.
class KeyboardState {
 public:
  void key_down(const std::string& name) { held_.insert(name); }
  void key_up(const std::string& name) { held_.erase(name); }
  void release_all() { held_.clear(); }
  bool is_held(const std::string& name) const { return held_.count(name) != 0; }
  const std::set<std::string>& held() const { return held_; }

  // Advances the axes by dt seconds: right and left, forward and back (the bound keys or the arrows).
  void update_axes(double dt, const WalkKeys& keys = {});
  float horizontal() const { return horizontal_.value(); }
  float vertical() const { return vertical_.value(); }

 private:
  std::set<std::string> held_;
  DigitalAxis horizontal_, vertical_;
};

}  // namespace shell
