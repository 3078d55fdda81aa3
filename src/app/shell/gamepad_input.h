// Gamepads through SDL's game controller API, hot-plugged: buttons are reported to the game as
// keys named "pad a", "pad b", "pad start", "pad dpup" ... (what they do is the game's choice),
// the left stick as the movement axes, the right stick as the look axes, and a shoulder or the
// west button holds the run.
#pragma once
#include <SDL.h>

#include <map>
#include <string>

namespace shell {

class GamepadInput {
 public:
  GamepadInput();
  ~GamepadInput();
  GamepadInput(const GamepadInput&) = delete;
  GamepadInput& operator=(const GamepadInput&) = delete;

  // Controller events (added, removed, buttons, axes); false for any other event. `button` and
  // `down` report a button's key name and direction, empty for other events.
  bool handle(const SDL_Event& e, std::string& button, bool& down);

  // The left stick with a dead zone, -1 to 1, up positive.
  float move_x() const { return stick(SDL_CONTROLLER_AXIS_LEFTX); }
  float move_y() const { return -stick(SDL_CONTROLLER_AXIS_LEFTY); }
  // The right stick the same way: the view turns with it.
  float look_x() const { return stick(SDL_CONTROLLER_AXIS_RIGHTX); }
  float look_y() const { return -stick(SDL_CONTROLLER_AXIS_RIGHTY); }
  bool run_held() const;
  bool is_connected() const { return !pads_.empty(); }

  static std::string button_name(Uint8 button);

 private:
  float stick(SDL_GameControllerAxis axis) const;
  bool started_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::map<std::string, bool> held_;
};

}  // namespace shell
