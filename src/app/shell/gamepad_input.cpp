// Hot-plugged controllers; see gamepad_input.h.
#include "app/shell/gamepad_input.h"

#include <algorithm>
#include <cmath>

namespace shell {

// Keeps every open SDL controller and turns its events into named buttons, while the sticks are
// polled. Pads enter and leave pads_ through handle, which also records each named button in
// held_, the map run_held reads. Axis events are claimed but carry nothing out, because stick asks
// the open pads for their current position. All pads drive one player: they share held_, and the
// stick pushed furthest wins.
GamepadInput::GamepadInput() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // Pads already plugged in arrive as "added" events, like the ones plugged in later.
}

GamepadInput::~GamepadInput() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  // SDL counts subsystem starts, so only a successful start is paid back, and only after the pads
  // are closed.
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::string GamepadInput::button_name(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "pad a";  // south
    case SDL_CONTROLLER_BUTTON_B:
      return "pad b";  // east
    case SDL_CONTROLLER_BUTTON_X:
      return "pad x";  // west
    case SDL_CONTROLLER_BUTTON_Y:
      return "pad y";  // north
    case SDL_CONTROLLER_BUTTON_BACK:
      return "pad back";
    case SDL_CONTROLLER_BUTTON_START:
      return "pad start";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "pad lb";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "pad rb";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "pad dpup";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "pad dpdown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "pad dpleft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "pad dpright";
    default:
      return "";
  }
}

bool GamepadInput::handle(const SDL_Event& e, std::string& button, bool& down) {
  button.clear();
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added pad, which is a device index; for a removed one it is the instance id. The
      // map is keyed by instance id so that the removal finds its pad.
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      if (pads_.empty()) held_.clear();  // nothing stays held on a pad that left
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      button = button_name(e.cbutton.button);
      down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (!button.empty()) held_[button] = down;
      return true;
    case SDL_CONTROLLERAXISMOTION:
      return true;
    default:
      return false;
  }
}

bool GamepadInput::run_held() const {
  for (const char* b : {"pad lb", "pad rb", "pad x"})
    if (auto it = held_.find(b); it != held_.end() && it->second) return true;
  return false;
}

float GamepadInput::stick(SDL_GameControllerAxis axis) const {
  float best = 0;
  for (const auto& [id, pad] : pads_) {
    const float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    // Compared by size, not sign, so a stick at -0.9 beats another at 0.3.
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  // A resting stick is rarely at zero; past the dead zone the range starts again from 0.
  constexpr float kDead = 0.2f;
  if (std::fabs(best) < kDead) return 0;
  // Example: 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The clamp catches SDL's lowest reading, -32768,
  // which lands just below -1.
  return std::clamp((best - std::copysign(kDead, best)) / (1 - kDead), -1.0f, 1.0f);
}

}  // namespace shell
