// Input pushed into a real window's SDL queue, as the desktop delivers it: positions are pixels
// from the bottom left of the drawable, as the game's UI measures them.
#pragma once
#include <SDL.h>

#include "app/shell/shell.h"
#include "platform/core/math.h"

namespace injected {

// Pixels from the bottom left to window points from the top left, where SDL events live.
inline int wx(const shell::DesktopShell& w, float x) {
  return static_cast<int>(x * w.points_per_pixel());
}
inline int wy(const shell::DesktopShell& w, float y) {
  return static_cast<int>((static_cast<float>(w.drawable_height()) - y) * w.points_per_pixel());
}

inline void mouse_move(const shell::DesktopShell& w, platform::Vec2 p) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = wx(w, p.x);
  e.motion.y = wy(w, p.y);
  SDL_PushEvent(&e);
}

// Moves there first, as a real pointer would.
inline void mouse_button(const shell::DesktopShell& w, platform::Vec2 p, bool down) {
  mouse_move(w, p);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = wx(w, p.x);
  e.button.y = wy(w, p.y);
  SDL_PushEvent(&e);
}

// SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP of one finger; touch positions are fractions.
inline void finger(const shell::DesktopShell& w, Uint32 type, platform::Vec2 p, SDL_FingerID id) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = p.x / static_cast<float>(w.drawable_width());
  e.tfinger.y = 1.0f - p.y / static_cast<float>(w.drawable_height());
  SDL_PushEvent(&e);
}

inline void key(SDL_Keycode k, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  SDL_PushEvent(&e);
}

}  // namespace injected
