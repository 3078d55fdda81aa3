// Level 0 from the splash to the win in a real window with one kind of input only: the keyboard
// (injected SDL key events) or a gamepad (SDL's virtual joystick). Menus are crossed by moving the
// focus and pressing it; the mechanic walks the path of the level's walking script, steered frame
// by frame from where he stands and which way the view looks, as a player would steer him.
// Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "InjectedInput.h"
#include "app/script.h"
#include "app/shell/shell.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/physics/third_person_controller.h"
#include "platform/services/settings_store.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"
#include "shared/SettingsKeys.h"
#include "torvane_paths.h"

namespace {

using platform::Vec2;
using platform::Vec3;

// The window's frames are twice the scripts' (1/60 s): half the frames to draw, and a game that
// must play the same on a machine that only manages 30 a second.
constexpr double kFrame = 1.0 / 30;

std::string walking_script() {
  return std::string(TORVANE_TEST_DIR) + "/scenarios/walking_level0_mechanic0.txt";
}

// What a player can do with one device: move a focus or the mechanic, press, go back.
enum class Control { Up, Down, Left, Right, Press, Back };

class Device {
 public:
  virtual ~Device() = default;
  virtual void set(Control c, bool down) = 0;
  // Walk input relative to the view, x right and y forward, length at most 1; {0, 0} lets go.
  virtual void steer(Vec2 v) = 0;
};

// W, A, S and D for walking (eight ways, as a keyboard can), arrows for the focus, Enter, Escape.
class Keyboard : public Device {
 public:
  void set(Control c, bool down) override {
    static constexpr SDL_Keycode kKeys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_ESCAPE};
    injected::key(kKeys[static_cast<int>(c)], down);
  }
  void steer(Vec2 v) override {
    std::set<SDL_Keycode> want;
    if (v.x * v.x + v.y * v.y > 1e-4f) {
      // The nearest of the eight directions the keys give.
      const float a = std::atan2(v.y, v.x);
      const int octant = static_cast<int>(std::lround(a / (3.14159265f / 4))) & 7;
      static constexpr int kDx[] = {1, 1, 0, -1, -1, -1, 0, 1}, kDy[] = {0, 1, 1, 1, 0, -1, -1, -1};
      if (kDx[octant] > 0) want.insert(SDLK_d);
      if (kDx[octant] < 0) want.insert(SDLK_a);
      if (kDy[octant] > 0) want.insert(SDLK_w);
      if (kDy[octant] < 0) want.insert(SDLK_s);
    }
    for (SDL_Keycode k : held_)
      if (!want.count(k)) injected::key(k, false);
    for (SDL_Keycode k : want)
      if (!held_.count(k)) injected::key(k, true);
    held_ = want;
  }

 private:
  std::set<SDL_Keycode> held_;
};

// A virtual pad: the left stick walks, the d-pad moves the focus, south presses, east is back.
class Gamepad : public Device {
 public:
  Gamepad() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) pad_ = SDL_JoystickOpen(index_);
  }
  ~Gamepad() override {
    if (pad_) SDL_JoystickClose(pad_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  bool ok() const { return pad_ != nullptr; }
  void set(Control c, bool down) override {
    static constexpr SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B};
    SDL_JoystickSetVirtualButton(pad_, kButtons[static_cast<int>(c)], down ? 1 : 0);
  }
  void steer(Vec2 v) override {
    // Full tilt, so the stick's dead zone never matters; up on the stick is a negative axis.
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    const Vec2 u = len > 1e-3f ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(u.x * 32767));
    SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(-u.y * 32767));
  }

 private:
  int index_ = -1;
  SDL_Joystick* pad_ = nullptr;
};

// One line of the walking script, and for a walking leg the path the mechanic took headless.
struct Step {
  std::vector<std::string> words;
  std::vector<Vec3> path;  // points about 0.3 m apart, ending where the leg ended
};

// Plays the walking script headless, keeping the path of every leg.
std::vector<Step> record_walk(std::string& error) {
  platform::Engine engine;
  app::ScriptRunner runner(engine);
  runner.set_output([](const std::string&) {});
  std::vector<Step> steps;
  std::vector<Vec3>* leg = nullptr;
  runner.set_frame_observer([&] {
    const platform::SceneObject* p = engine.find_with_tag("Player");
    if (!leg || !p) return;
    const Vec3 at = p->position();
    if (leg->empty() || (at - leg->back()).length() > 0.3f) leg->push_back(at);
  });
  std::ifstream in(walking_script());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> words = app::split_words(line);
    if (words.empty() || words[0][0] == '#') continue;
    steps.push_back({words, {}});
    leg = words[0] == "move" ? &steps.back().path : nullptr;
    if (!runner.run_text(line, walking_script(), error)) {
      error = "line " + std::to_string(n) + ": " + error;
      return {};
    }
    if (leg)
      if (const platform::SceneObject* p = engine.find_with_tag("Player")) leg->push_back(p->position());
  }
  return steps;
}

class OneDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::Settings& s = engine.service<platform::Settings>();
    s.set("shell.vsync", false);
    s.set("shell.max_fps", 0);
    // A small, plain picture: the software rasterizer draws many frames here.
    s.set("shell.shadows", false);
    s.set("shell.msaa", 0);
    s.set("shell.soft_particles", false);
    ASSERT_TRUE(engine.load_scene_now("Splash"));
    ShellOptions options;
    options.width = 400;
    options.height = 225;
    window = std::make_unique<shell::DesktopShell>(engine, options);
    std::string error;
    ASSERT_TRUE(window->open(error)) << error;
  }

  void frames(long n) {
    for (long i = 0; i < n; ++i) window->frame(kFrame);
  }
  // A press and its release, a frame apart, as a finger on a key would.
  void tap(Control c) {
    device->set(c, true);
    frames(2);
    device->set(c, false);
    frames(2);
  }

  bool service_up() {
    return engine.service<platform::AdMediation>().is_showing() || engine.service<platform::NativePopup>().is_open();
  }
  // An ad or a popup in the way goes with the back control, the way a player closes it.
  void close_what_covers() {
    for (int i = 0; i < 10 && service_up(); ++i) tap(Control::Back);
  }

  platform::Rect rect_of(const platform::SceneObject& o) {
    return platform::ui_rect(o, static_cast<float>(window->drawable_width()),
                             static_cast<float>(window->drawable_height()));
  }
  platform::Button* focused() {
    for (platform::Button* b : engine.find_objects_of_type<platform::Button>())
      if (b->focused && b->object()->active_in_hierarchy()) return b;
    return nullptr;
  }
  bool pressable(const std::string& path) {
    platform::SceneObject* o = engine.find(path);
    if (!o || !o->active_in_hierarchy()) return false;
    auto* b = o->get_component<platform::Button>();
    return b && b->enabled() && b->interactable;
  }
  // Frames until the button can be pressed; false after `seconds` of game time.
  bool wait_for(const std::string& path, double seconds) {
    for (long i = 0; i < std::lround(seconds / kFrame); ++i) {
      close_what_covers();
      if (pressable(path)) return true;
      frames(1);
    }
    return false;
  }

  bool wait_for_scene(const std::string& name) {
    for (int i = 0; i < 1800 && engine.active_scene().name != name; ++i) {
      close_what_covers();
      frames(1);
    }
    return engine.active_scene().name == name;
  }

  // Moves the focus onto the button by direction and presses it, looking at the screen after
  // every key as a player would.
  void press(const std::string& path) {
    ASSERT_TRUE(wait_for(path, 30)) << path << " never came up in " << engine.active_scene().name;
    frames(10);  // a screen that just came up settles its layout
    for (int step = 0; step < 40; ++step) {
      close_what_covers();
      platform::SceneObject* target = engine.find(path);
      ASSERT_NE(target, nullptr) << path;
      // Something drawn over the screen (the in-house ad) goes with the back control.
      const auto ui = platform::collect_ui(engine, static_cast<float>(window->drawable_width()),
                                           static_cast<float>(window->drawable_height()));
      if (platform::ui_is_covered(ui, *target)) {
        tap(Control::Back);
        continue;
      }
      platform::Button* on = focused();
      if (!on) {
        tap(Control::Down);  // the first key only shows where the focus is
        continue;
      }
      if (on->object() == target) {
        tap(Control::Press);
        return;
      }
      const platform::Rect from = rect_of(*on->object()), to = rect_of(*target);
      const float dx = (to.x + to.w / 2) - (from.x + from.w / 2), dy = (to.y + to.h / 2) - (from.y + from.h / 2);
      // Row first, then along the row, as one crosses a grid of buttons.
      if (std::fabs(dy) > to.h / 2)
        tap(dy > 0 ? Control::Up : Control::Down);
      else
        tap(dx > 0 ? Control::Right : Control::Left);
    }
    FAIL() << "the focus never reached " << path << " (it is on "
           << (focused() ? focused()->object()->path() : std::string("nothing")) << ")";
  }

  // Steers the mechanic through the points, each reached within a few centimetres of the path.
  void walk(const std::vector<Vec3>& path) {
    platform::SceneObject* player = engine.find_with_tag("Player");
    ASSERT_NE(player, nullptr) << "no player in " << engine.active_scene().name << " at " << engine.time() << " s";
    auto* mover = player->get_component<platform::ThirdPersonController>();
    ASSERT_NE(mover, nullptr);
    for (size_t i = 0; i < path.size(); ++i) {
      const bool last = i + 1 == path.size();
      const float near = last ? 0.12f : 0.25f;
      float best = 1e9f;
      int since_better = 0;
      for (;;) {
        const Vec3 d = path[i] - player->position();
        const float dist = std::sqrt(d.x * d.x + d.z * d.z);
        if (dist < near) break;
        if (dist < best - 0.02f) best = dist, since_better = 0;
        ASSERT_LT(++since_better, 180) << "stuck " << dist << " m from point " << i << " of a leg at (" << path[i].x
                                       << ", " << path[i].z << ")";
        // The view's forward on the ground is what forward on the stick or W walks along.
        const Vec3 view = platform::Quat::euler(0, -mover->view_yaw(), 0) * Vec3{d.x, 0, d.z};
        device->steer({view.x, view.z});
        frames(1);
      }
    }
    device->steer({0, 0});
    frames(6);  // the keys' axes ease back to rest
  }

  // The way from the splash to level 0 with the first mechanic.
  void reach_level0() {
    for (const auto& [scene, button] : {std::pair{"Main Menu", "Canvas/PlayButton"},
                                        {"LevelSelection", "Canvas/Levels/Content/Level0"},
                                        {"LevelSelection", "Canvas/SelectButton"},
                                        {"CharacterSelection", "Canvas/SelectButton"}}) {
      ASSERT_TRUE(wait_for_scene(scene)) << "still on " << engine.active_scene().name << ", not " << scene;
      press(button);
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(wait_for_scene("MainGamePlay")) << "still on " << engine.active_scene().name;
  }

  // The walking script's level part, with the device in place of the script's own hands.
  void play_level0(const std::vector<Step>& steps) {
    bool in_level = false;
    for (const Step& s : steps) {
      const std::string& cmd = s.words[0];
      if (cmd == "level-start") in_level = true;
      if (!in_level || HasFatalFailure()) continue;
      if (cmd == "move") {
        walk(s.path);
      } else if (cmd == "wait") {
        frames(std::lround(std::stod(s.words[1]) / kFrame));
      } else if (cmd == "frames") {
        frames((std::stol(s.words[1]) + 1) / 2);
      } else if (cmd == "click") {
        const std::string& target = s.words[1];
        if (target.rfind("Canvas/PlayScreen/ToolsPanel/", 0) == 0) {
          press(target);  // a panel of choices: the focus goes through it
        } else {
          // The zone's button or the cutscene's skip: the press key works it while it shows.
          ASSERT_TRUE(wait_for(target, 15)) << target << " never came up";
          tap(Control::Press);
        }
      }
    }
  }

  void play_from_splash_to_the_win() {
    std::string error;
    const std::vector<Step> steps = record_walk(error);
    ASSERT_FALSE(steps.empty()) << error;
    reach_level0();
    if (HasFatalFailure()) return;
    play_level0(steps);
    if (HasFatalFailure()) return;
    platform::SceneObject* win = engine.find("Canvas/GameWinDialog");
    for (int i = 0; i < 600 && !(win && win->active_in_hierarchy()); ++i) frames(1);
    ASSERT_TRUE(win && win->active_in_hierarchy()) << "no win dialog";
    EXPECT_EQ(engine.store().get_int(SettingsKeys::LevelKey(1)), 1) << "level 0's win unlocks the next level";
  }

  platform::Engine engine;
  std::unique_ptr<shell::DesktopShell> window;
  std::unique_ptr<Device> device;
};

TEST_F(OneDevice, KeyboardOnlyWinsLevel0FromTheSplash) {
  device = std::make_unique<Keyboard>();
  play_from_splash_to_the_win();
}

TEST_F(OneDevice, GamepadOnlyWinsLevel0FromTheSplash) {
  auto pad = std::make_unique<Gamepad>();
  ASSERT_TRUE(pad->ok()) << SDL_GetError();
  device = std::move(pad);
  frames(3);  // the shell opens it from the "added" event
  play_from_splash_to_the_win();
}

}  // namespace
