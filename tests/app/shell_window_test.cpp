// The desktop shell in a real window (Xvfb in CI): what it draws lands where the scene says, and
// SDL input events reach the game's buttons, joystick and keys. Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "InjectedInput.h"
#include "RunTorvane.h"
#include "app/EngineTestProbe.h"
#include "app/shell/shell.h"
#include "frontend/KeyBindings.h"
#include "platform/assets/animator.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/particle_system.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/core/type_builder.h"
#include "platform/services/settings_store.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"
#include "torvane_paths.h"

namespace {

using platform::Vec2;

struct Rgb {
  int r, g, b;
};

// Close enough to a colour for any driver, allowing for the hovered look (x 0.88).
bool looks_like(Rgb p, platform::Color c) {
  auto near = [](int got, float want) { return std::abs(got - static_cast<int>(want * 255)) <= 48; };
  return near(p.r, c.r) && near(p.g, c.g) && near(p.b, c.b);
}

std::string temp_dir() {
  char tmpl[] = "/tmp/torvane-shell-XXXXXX";
  return mkdtemp(tmpl);
}

bool has_display() {
  return std::getenv("DISPLAY") != nullptr;
}

// An image with its pixels, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // x, y in pixels from the bottom left, as the UI's rectangles are.
  Rgb at(float x, float y) const {
    int px = std::clamp(static_cast<int>(x), 0, w - 1), py = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
    const uint8_t* p = rgba.data() + (static_cast<size_t>(py) * w + px) * 4;
    return {p[0], p[1], p[2]};
  }
  int distinct_colours() const {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4 * 97) seen.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    return static_cast<int>(seen.size());
  }
};

// Every active, pressable button with a plain coloured image, sampled just inside its bottom-left
// corner where no caption is, must show that colour in the picture. Returns how many were checked.
int expect_buttons_where_their_rectangles_say(const platform::Engine& engine, const Picture& pic) {
  auto ui = platform::collect_ui(engine, static_cast<float>(pic.w), static_cast<float>(pic.h));
  int checked = 0;
  for (size_t i = 0; i < ui.size(); ++i) {
    const platform::SceneObject& o = *ui[i].object;
    auto* b = o.get_component<platform::Button>();
    auto* img = o.get_component<platform::Image>();
    if (!b || !b->interactable || !img || !img->enabled() || img->sprite || img->color.a < 0.99f) continue;
    const platform::Rect& r = ui[i].rect;
    if (r.w < 16 || r.h < 16 || r.x < 0 || r.y < 0 || r.x + r.w > pic.w || r.y + r.h > pic.h) continue;
    Vec2 p{r.x + 6, r.y + 6};
    // Skip buttons that something drawn later covers at that point (captions draw only glyphs).
    bool covered = false;
    for (size_t j = i + 1; j < ui.size() && !covered; ++j) {
      const platform::SceneObject& above = *ui[j].object;
      bool paints = above.get_component<platform::Image>() || above.get_component<platform::Button>() ||
                    above.get_component<platform::Slider>();
      covered = paints && ui[j].rect.contains(p);
    }
    if (covered) continue;
    Rgb got = pic.at(p.x, p.y);
    EXPECT_TRUE(looks_like(got, img->color))
        << o.path() << " at " << p.x << "," << p.y << ": got " << got.r << "," << got.g << "," << got.b;
    ++checked;
  }
  return checked;
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!has_display()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine.service<platform::Settings>().set("shell.vsync", false);
    engine.service<platform::Settings>().set("shell.max_fps", 0);
    engine.service<platform::Settings>().set("shell.minimap.show", false);
  }
  void open() {
    window = std::make_unique<shell::DesktopShell>(engine, ShellOptions{});
    std::string error;
    ASSERT_TRUE(window->open(error)) << error;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) window->frame(1.0 / 60);
  }
  Picture capture() {
    window->capture_next_frame();
    window->frame(1.0 / 60);
    return {window->captured_width(), window->captured_height(), window->captured_rgba()};
  }
  void mouse_move(Vec2 p) { injected::mouse_move(*window, p); }
  void mouse_button(Vec2 p, bool down) { injected::mouse_button(*window, p, down); }
  void finger(Uint32 type, Vec2 p) { injected::finger(*window, type, p, 42); }
  void key(SDL_Keycode k, bool down) { injected::key(k, down); }
  Vec2 centre_of(const char* path) {
    platform::SceneObject* o = engine.find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return {};
    platform::Rect r = platform::ui_rect(*o, static_cast<float>(window->drawable_width()),
                                         static_cast<float>(window->drawable_height()));
    return {r.x + r.w / 2, r.y + r.h / 2};
  }

  platform::Engine engine;
  std::unique_ptr<shell::DesktopShell> window;
};

TEST_F(ShellWindow, DrawsTheSceneAndTheButtonsWhereTheirRectanglesSay) {
  ASSERT_TRUE(engine.load_scene_now("EngineTest"));
  open();
  frames(3);
  Picture pic = capture();
  ASSERT_EQ(pic.w, window->drawable_width());
  EXPECT_GT(pic.distinct_colours(), 12) << "the frame looks blank";
  EXPECT_GE(expect_buttons_where_their_rectangles_say(engine, pic), 1);
  // The non-interactable button is greyed: darker than its own colour.
  platform::SceneObject* locked = engine.find("Canvas/Locked");
  ASSERT_NE(locked, nullptr);
  platform::Rect lr = platform::ui_rect(*locked, static_cast<float>(pic.w), static_cast<float>(pic.h));
  // It is drawn see-through over the 3D scene, so "darker" is against what is behind it.
  Rgb greyed = pic.at(lr.x + 6, lr.y + 6), behind = pic.at(lr.x - 4, lr.y + 6);
  EXPECT_LT(greyed.r, static_cast<int>(0.55f * 0.5f * 255 * 0.8f + 0.45f * static_cast<float>(behind.r)) + 4);
  // The player's capsule in the middle of the view is lit orange, not the floor or the sky.
  platform::SceneObject* player = engine.find("Player");
  ASSERT_NE(player, nullptr);
  bool orange = false;
  for (float dy = -40; dy <= 40 && !orange; dy += 4) {
    Rgb p = pic.at(pic.w / 2.0f, pic.h / 2.0f + dy);
    orange = p.r > 120 && p.r > p.g + 40 && p.g > p.b;
  }
  EXPECT_TRUE(orange) << "no orange capsule near the centre";
}

TEST_F(ShellWindow, ClicksPressesAndReleasesReachTheScenesWidgets) {
  ASSERT_TRUE(engine.load_scene_now("EngineTest"));
  open();
  frames(2);
  auto* probe = engine.find("Player")->get_component<EngineTestProbe>();
  ASSERT_NE(probe, nullptr);
  const int before = probe->counter;
  mouse_button(centre_of("Canvas/Btn"), true);
  frames(1);
  mouse_button(centre_of("Canvas/Btn"), false);
  frames(1);
  EXPECT_EQ(probe->counter, before + 1);
  // The greyed button takes the click and does nothing.
  mouse_button(centre_of("Canvas/Locked"), true);
  mouse_button(centre_of("Canvas/Locked"), false);
  frames(1);
  EXPECT_EQ(probe->counter, before + 1);
  // A finger on the hold button: pointer down adds 10, pointer up 100.
  finger(SDL_FINGERDOWN, centre_of("Canvas/Hold"));
  frames(1);
  EXPECT_EQ(probe->counter, before + 11);
  EXPECT_TRUE(engine.input().is_pointer_over_ui(0));
  finger(SDL_FINGERUP, centre_of("Canvas/Hold"));
  frames(1);
  EXPECT_EQ(probe->counter, before + 111);
}

TEST_F(ShellWindow, TheGuiPassButtonsAreDrawnAndClickable) {
  ASSERT_TRUE(engine.load_scene_now("EngineTest"));
  open();
  frames(2);
  auto* probe = engine.find("Player")->get_component<EngineTestProbe>();
  const int before = probe->counter;
  // The probe's GUI button "Hello" sits at 10, 10 (120 x 30) from the top left.
  Vec2 at{70, static_cast<float>(window->drawable_height()) - 25};
  mouse_move(at);
  frames(2);
  EXPECT_TRUE(engine.input().is_pointer_over_ui());
  mouse_button(at, true);
  frames(2);
  mouse_button(at, false);
  frames(2);
  EXPECT_EQ(probe->counter, before + 1);
}

TEST_F(ShellWindow, AnAdViewCoversTheGameUntilItsCloseControlIsPressed) {
  ASSERT_TRUE(engine.load_scene_now("EngineTest"));
  open();
  frames(2);
  auto* probe = engine.find("Player")->get_component<EngineTestProbe>();
  auto& ads = engine.service<platform::AdMediation>();
  ads.show_interstitial();
  ASSERT_TRUE(ads.is_showing());
  const int before = probe->counter;
  mouse_button(centre_of("Canvas/Btn"), true);
  frames(1);
  mouse_button(centre_of("Canvas/Btn"), false);
  frames(1);
  EXPECT_EQ(probe->counter, before) << "a tap went through the ad to the game";
  Picture pic = capture();
  Rgb middle = pic.at(pic.w / 2.0f, pic.h / 2.0f - 120);
  EXPECT_LT(middle.r + middle.g + middle.b, 120) << "the ad view is not drawn over the scene";
  // The close control sits in the top-right corner.
  Vec2 close{static_cast<float>(window->drawable_width()) - 75, static_cast<float>(window->drawable_height()) - 42};
  mouse_button(close, true);
  frames(2);
  mouse_button(close, false);
  frames(2);
  EXPECT_FALSE(ads.is_showing());
  // A popup is modal too.
  engine.service<platform::NativePopup>().show_message("Offline", "No internet connection", "OK");
  frames(1);
  mouse_button(centre_of("Canvas/Btn"), true);
  mouse_button(centre_of("Canvas/Btn"), false);
  frames(1);
  EXPECT_EQ(probe->counter, before);
  key(SDLK_ESCAPE, true);  // the back key dismisses it
  frames(1);
  EXPECT_FALSE(engine.service<platform::NativePopup>().is_open());
  mouse_button(centre_of("Canvas/Btn"), true);
  mouse_button(centre_of("Canvas/Btn"), false);
  frames(1);
  EXPECT_EQ(probe->counter, before + 1);
}

TEST_F(ShellWindow, FocusChangesReachTheGame) {
  ASSERT_TRUE(engine.load_scene_now("EngineTest"));
  open();
  frames(1);
  auto* probe = engine.find("Player")->get_component<EngineTestProbe>();
  const int before = probe->focus_changes;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  frames(1);
  EXPECT_FALSE(engine.has_focus());
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  frames(1);
  EXPECT_TRUE(engine.has_focus());
  EXPECT_EQ(probe->focus_changes, before + 2);
}

// A player on a floor, moved by an on-screen joystick in the bottom-left corner.
class JoystickScene : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    if (IsSkipped()) return;
    dir = temp_dir();
    nlohmann::json scene = R"({"objects": [
      {"name": "Cam", "position": [0, 10, -10], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Floor", "components": [{"type": "MeshPrimitive", "shape": "plane", "size": [40, 1, 40]}]},
      {"name": "Player", "tag": "Player", "position": [0, 0.9, 0], "components": [
        {"type": "MeshPrimitive", "shape": "capsule", "size": [0.6, 1.8, 0.6]},
        {"type": "ThirdPersonController", "joystick": "Canvas/Joystick", "walkSpeed": 2}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Joystick", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [60, 60], "offsetMax": [260, 260]},
          {"type": "Image", "color": [1, 1, 1, 0.3]},
          {"type": "Joystick", "knob": "Canvas/Joystick/Knob", "handleRange": 70}],
         "children": [{"name": "Knob", "components": [
          {"type": "RectTransform", "offsetMin": [-40, -40], "offsetMax": [40, 40]}, {"type": "Image"}]}]}]}
    ]})"_json;
    std::ofstream(dir + "/Joy.json") << scene.dump();
    ASSERT_TRUE(engine.load_scene_file(dir + "/Joy.json", "Joy"));
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
    open();
    frames(2);
    player = engine.find("Player");
    start = player->position();
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
  platform::SceneObject* player = nullptr;
  platform::Vec3 start;
};

TEST_F(JoystickScene, TheMouseOnTheJoystickWalksThePlayer) {
  mouse_button({160, 160}, true);
  frames(1);
  mouse_move({230, 160});  // full tilt to the right
  frames(60);
  EXPECT_GT(player->position().x - start.x, 1.0f);
  EXPECT_NEAR(player->position().z, start.z, 0.2f);
  mouse_button({230, 160}, false);
  frames(2);
  platform::Vec3 stopped = player->position();
  frames(30);
  EXPECT_NEAR(player->position().x, stopped.x, 1e-3f);  // released: the player stands
}

TEST_F(JoystickScene, AFingerOnTheJoystickWalksThePlayer) {
  finger(SDL_FINGERDOWN, {160, 160});
  frames(1);
  finger(SDL_FINGERMOTION, {160, 230});  // full tilt forwards
  frames(60);
  EXPECT_GT(player->position().z - start.z, 1.0f);
  finger(SDL_FINGERUP, {160, 230});
  frames(1);
}

TEST_F(JoystickScene, WasdWalksThePlayerToo) {
  key(SDLK_a, true);
  frames(60);
  key(SDLK_a, false);
  frames(1);
  EXPECT_LT(player->position().x - start.x, -1.0f);
  EXPECT_TRUE(engine.input().get_axis("Horizontal") > -1.0f);  // easing back once released
}

// The keys the player bound walk in place of the defaults, and the window reports which kind of
// input was used last, whichever it was.
TEST_F(JoystickScene, BoundKeysWalkAndTheLastInputKindFollowsTheDevice) {
  ASSERT_TRUE(KeyBindings::bind(engine, "left", "j"));
  key(SDLK_j, true);
  frames(60);
  key(SDLK_j, false);
  frames(1);
  EXPECT_LT(player->position().x - start.x, -1.0f);
  EXPECT_EQ(engine.input().last_input, platform::InputKind::Keyboard);
  const platform::Vec3 after_j = player->position();
  key(SDLK_a, true);  // no longer a walking key
  frames(30);
  key(SDLK_a, false);
  frames(1);
  EXPECT_NEAR(player->position().x, after_j.x, 0.05f);
  finger(SDL_FINGERDOWN, {900, 500});
  frames(1);
  finger(SDL_FINGERUP, {900, 500});
  frames(1);
  EXPECT_EQ(engine.input().last_input, platform::InputKind::Touch);
  mouse_move({700, 400});
  frames(1);
  EXPECT_EQ(engine.input().last_input, platform::InputKind::Mouse);
  key(SDLK_j, true);
  key(SDLK_j, false);
  frames(1);
  EXPECT_EQ(engine.input().last_input, platform::InputKind::Keyboard);
}

// A virtual pad (SDL's own, so no device is needed): plugged in while the game runs, its left
// stick walks the player and its buttons reach the game as "pad" keys; unplugged, nothing stays held.
TEST_F(JoystickScene, AVirtualGamepadPluggedInWalksAndPresses) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  frames(3);  // the shell opens it from the "added" event
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  frames(60);
  EXPECT_GT(player->position().x - start.x, 1.0f);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  // The right stick is the look axes, up positive.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, -32767);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, -32767);
  frames(2);
  EXPECT_LT(engine.input().get_axis("Look X"), -0.99f);
  EXPECT_GT(engine.input().get_axis("Look Y"), 0.99f);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  frames(2);
  EXPECT_TRUE(engine.input().get_key("pad a"));
  EXPECT_EQ(engine.input().last_input, platform::InputKind::Gamepad);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  frames(2);
  EXPECT_TRUE(engine.input().run_held);
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  frames(3);
  EXPECT_FALSE(engine.input().run_held);
  EXPECT_NEAR(engine.input().get_axis("Horizontal"), 0.0f, 0.01f);
}

// A small stage for the renderer: two cameras, a lit box, a glowing sphere, sparks, and a canvas
// with a sprite, a slider and a button.
class RenderScene : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    if (IsSkipped()) return;
    dir = temp_dir();
    nlohmann::json scene = R"({"objects": [
      {"name": "Front", "position": [0, 1, -5], "components": [{"type": "Camera", "background": [0.1, 0.1, 0.1, 1]}]},
      {"name": "Away", "position": [0, 1, -5], "rotation": [0, 180, 0],
       "components": [{"type": "Camera", "depth": 5, "background": [0.9, 0.2, 0.9, 1]}]},
      {"name": "Sun", "rotation": [30, 0, 0], "components": [{"type": "Light"}]},
      {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshPrimitive", "color": [0.9, 0.1, 0.1, 1]}]},
      {"name": "Halo", "position": [-2.5, 1, 0],
       "components": [{"type": "MeshPrimitive", "shape": "sphere", "size": [1.5, 1.5, 1.5], "color": [0.1, 0.9, 0.1, 1], "glow": true}]},
      {"name": "Sparks", "position": [2.5, 1, 0], "rotation": [-90, 0, 0],
       "components": [{"type": "ParticleSystem", "color": [0.2, 0.4, 1, 1]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pic", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
          "offsetMin": [20, 20], "offsetMax": [120, 120]}, {"type": "Image", "fillAmount": 0.5}]},
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
          "offsetMin": [200, 20], "offsetMax": [600, 50]}, {"type": "Slider", "value": 0.5, "interactable": false}]},
        {"name": "Push", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
          "offsetMin": [700, 20], "offsetMax": [900, 80]}, {"type": "Image", "color": [0.9, 0.9, 0.9, 1]}, {"type": "Button"}]}]}
    ]})"_json;
    std::ofstream(dir + "/Stage.json") << scene.dump();
    ASSERT_TRUE(engine.load_scene_file(dir + "/Stage.json", "Stage"));
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
    auto bitmap = std::make_shared<platform::Bitmap>();
    bitmap->width = bitmap->height = 2;
    for (int i = 0; i < 4; ++i) bitmap->rgba.insert(bitmap->rgba.end(), {255, 200, 0, 255});
    auto sprite = std::make_shared<platform::Sprite>();
    sprite->image = bitmap;
    engine.find("Canvas/Pic")->get_component<platform::Image>()->sprite = sprite;
    open();
    frames(2);
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // Whether any pixel in the box around (x, y) passes the test.
  template <class F>
  static bool any_pixel(const Picture& pic, float x, float y, float half, F f) {
    for (float dy = -half; dy <= half; dy += 2)
      for (float dx = -half; dx <= half; dx += 2)
        if (f(pic.at(x + dx, y + dy))) return true;
    return false;
  }
  std::string dir;
};

TEST_F(RenderScene, TheCameraOfHighestDepthIsTheOneSeenThrough) {
  Picture pic = capture();
  EXPECT_TRUE(looks_like(pic.at(640, 360), {0.9f, 0.2f, 0.9f, 1}));
  engine.find("Away")->set_active(false);
  pic = capture();
  Rgb box = pic.at(640, 360);
  EXPECT_GT(box.r, 110);
  EXPECT_LT(box.g, 60);
  EXPECT_LT(box.b, 60);
}

// A render scale below 1 draws fewer pixels but still fills the whole window: the far corners
// show the scene's background and the middle the box, not a frame in one quarter of the window.
TEST_F(RenderScene, AReducedRenderScaleStillFillsTheWindow) {
  // A full-size dark frame first, so nothing magenta is left over in the window.
  platform::SceneObject* away = engine.find("Away");
  away->set_active(false);
  capture();
  away->set_active(true);
  engine.service<platform::Settings>().set("shell.render_scale", 0.5);
  Picture pic = capture();
  const platform::Color magenta{0.9f, 0.2f, 0.9f, 1};
  for (const Vec2 corner : {Vec2{8, 8}, Vec2{static_cast<float>(pic.w) - 8, static_cast<float>(pic.h) - 8},
                            Vec2{static_cast<float>(pic.w) - 8, 8}, Vec2{8, static_cast<float>(pic.h) - 8}}) {
    const Rgb p = pic.at(corner.x, corner.y);
    EXPECT_TRUE(looks_like(p, magenta)) << corner.x << "," << corner.y << ": " << p.r << "," << p.g << "," << p.b;
  }
  away->set_active(false);
  const Rgb box = capture().at(640, 360);
  EXPECT_GT(box.r, 110);
  EXPECT_LT(box.g, 60);
  EXPECT_LT(box.b, 60);
}

TEST_F(RenderScene, GlowAndParticlesDrawSoftOverTheBackground) {
  engine.find("Away")->set_active(false);
  auto blue = [](Rgb p) { return p.b > p.r + 40 && p.b > 80; };
  frames(20);  // the emitter needs a moment to send its first sparks out
  Picture pic = capture();
  // The sphere at x = -2.5 lands at about a quarter of the width; additive green over dark grey.
  Rgb halo = pic.at(328, 360);
  EXPECT_GT(halo.g, halo.r + 40);
  EXPECT_GT(halo.g, 60);
  EXPECT_TRUE(any_pixel(pic, 952, 380, 70, blue)) << "no spark near the emitter";
  engine.find("Sparks")->get_component<platform::ParticleSystem>()->Stop();
  frames(75);  // the sparks in the air live out their lifetime (at most a second)
  pic = capture();
  EXPECT_FALSE(any_pixel(pic, 952, 380, 70, blue)) << "sparks still drawn a lifetime after Stop";
}

TEST_F(RenderScene, SpritesSlidersAndButtonLooks) {
  Picture pic = capture();
  // The sprite's own pixels, cut at half by its fill amount.
  EXPECT_TRUE(looks_like(pic.at(40, 70), {1.0f, 200 / 255.0f, 0, 1}));
  EXPECT_FALSE(looks_like(pic.at(110, 70), {1.0f, 200 / 255.0f, 0, 1}));
  // The slider is filled to its value: green on the left, the dark track on the right.
  Rgb fill = pic.at(250, 35), track = pic.at(560, 35);
  EXPECT_GT(fill.g, fill.r + 50);
  EXPECT_LT(track.g + 60, fill.g);
  // A held button looks pressed, darker than when released.
  Vec2 push{800, 50};
  mouse_button(push, true);
  frames(1);
  Rgb held = capture().at(710, 30);
  mouse_button(push, false);
  frames(1);
  Rgb released = capture().at(710, 30);
  EXPECT_LT(held.r, released.r - 25);
}

// A script run before the window opens honours --lenient as the headless runner does: a scene
// with load errors fails it without, and is played past with.
TEST(ShellBinary, LenientScriptRunsPastSceneLoadErrors) {
  if (!has_display()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  namespace fs = std::filesystem;
  const std::string dir = temp_dir();
  // The game's assets (links) with one more scene in the build list, which names no real type.
  const std::string assets = dir + "/assets";
  fs::create_directories(assets + "/scenes");
  for (const auto& entry : fs::directory_iterator(TORVANE_ASSET_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name != "scenes" && name != "build.json") fs::create_symlink(entry.path(), assets + "/" + name);
  }
  for (const auto& entry : fs::directory_iterator(std::string(TORVANE_ASSET_DIR) + "/scenes"))
    fs::create_symlink(entry.path(), assets + "/scenes/" + entry.path().filename().string());
  std::ofstream(assets + "/scenes/Broken.json")
      << R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})";
  nlohmann::json build = nlohmann::json::parse(std::ifstream(std::string(TORVANE_ASSET_DIR) + "/build.json"));
  build["scenes"].push_back("Broken");
  std::ofstream(assets + "/build.json") << build.dump();
  std::ofstream(dir + "/config.json") << R"({"shell": {"vsync": false}})";
  std::ofstream(dir + "/s.txt") << "load Broken\nwait 0.1\n";
  const std::string cmd = "SDL_AUDIODRIVER=dummy TORVANE_ASSETS=" + assets + " " + TORVANE_BINARY + " --data-dir " +
                          dir + "/data --fresh --config " + dir + "/config.json --script " + dir +
                          "/s.txt --seconds 0.3 >/dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0) << cmd;
  const std::string lenient = cmd.substr(0, cmd.find(" >/dev/null")) + " --lenient >/dev/null 2>&1";
  EXPECT_EQ(std::system(lenient.c_str()), 0) << lenient;
  fs::remove_all(dir);
}

TEST(ShellBinary, ScreenshotOfTheMainMenuShowsItsButtonsInPlace) {
  if (!has_display()) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
  std::string dir = temp_dir();
  std::string png = dir + "/menu.png";
  std::ofstream(dir + "/config.json") << R"({"shell": {"vsync": false}})";
  std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + TORVANE_BINARY + " --data-dir " + dir +
                    " --fresh --config " + dir + "/config.json --start-scene 'Main Menu' --seconds 1.5 --screenshot " +
                    png + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Picture pic;
  int channels = 0;
  stbi_uc* data = stbi_load(png.c_str(), &pic.w, &pic.h, &channels, 4);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  pic.rgba.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 4);
  stbi_image_free(data);
  EXPECT_EQ(pic.w, 1280);
  EXPECT_EQ(pic.h, 720);
  EXPECT_GT(pic.distinct_colours(), 8) << "the screenshot looks blank";
  // The same scene laid out in this process says where the buttons are.
  platform::Engine engine;
  ASSERT_TRUE(engine.load_scene_now("Main Menu"));
  for (int i = 0; i < 3; ++i) engine.step(1.0 / 60);
  EXPECT_GE(expect_buttons_where_their_rectangles_say(engine, pic), 3);
  std::filesystem::remove_all(dir);
}

// The window is a module beside the program, opened only for a window: a program without it
// refuses the window with the reason and a failing status (not a crash), says it has no shell,
// and still plays headless. Needs no display: the module is looked for before any window.
TEST(ShellBinary, WithoutItsWindowModuleRefusesTheWindowWithTheReason) {
  namespace fs = std::filesystem;
  const std::string dir = temp_dir();
  const std::string alone = dir + "/torvane";
  fs::copy_file(TORVANE_BINARY, alone);
  EXPECT_EQ(RunTorvane("--has-shell").status, 0) << "the build's own program has its module";
  EXPECT_EQ(RunProgram(alone, "--has-shell").status, 1);
  const RunResult window = RunProgram(alone, "--data-dir " + dir + "/data --fresh --seconds 0.1");
  EXPECT_EQ(window.status, 1) << window.output;
  EXPECT_NE(window.output.find(dir + "/torvane-window.so could not be loaded: "), std::string::npos) << window.output;
  const RunResult headless = RunProgram(alone, "--headless --data-dir " + dir + "/data --fresh --seconds 0.1");
  EXPECT_EQ(headless.status, 0) << headless.output;
  fs::remove_all(dir);
}

// The gameplay scene: a level in progress, Escape to pause, and the win dialog.
class GameplayWindow : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    if (IsSkipped()) return;
    if (!platform::TypeRegistry::find("GameManager") || engine.build_index_of("MainGamePlay") < 0)
      GTEST_SKIP() << "the gameplay scene is not built in";
    engine.store().set_int("SelectedLevel", 3);  // a level that opens without a cutscene
    ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
    open();
    frames(90);
    gm = engine.find_live_component("GameManager");
    ASSERT_NE(gm, nullptr);
  }
  platform::SceneObject* field(const char* name) {
    const platform::FieldInfo* f = gm->type().find_field(name);
    return f && f->object_at ? f->object_at(gm, 0) : nullptr;
  }
  platform::Component* gm = nullptr;
};

TEST_F(GameplayWindow, ALevelInProgressShowsItsControls) {
  Picture pic = capture();
  EXPECT_GT(pic.distinct_colours(), 20) << "the frame looks blank";
  EXPECT_GE(expect_buttons_where_their_rectangles_say(engine, pic), 1);
}

// The keys the window reports as the game's inputs: Escape as the back key, Shift as the run key.
TEST_F(GameplayWindow, EscapeOpensThePauseDialogAndClosesItAgain) {
  platform::SceneObject* dialog = field("PauseDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_GT(engine.time_scale(), 0);
  key(SDLK_ESCAPE, true);
  key(SDLK_ESCAPE, false);
  frames(1);
  EXPECT_TRUE(dialog->active_self());
  EXPECT_EQ(engine.time_scale(), 0);
  key(SDLK_ESCAPE, true);
  key(SDLK_ESCAPE, false);
  frames(1);
  EXPECT_FALSE(dialog->active_self());
  EXPECT_GT(engine.time_scale(), 0);
}

TEST_F(GameplayWindow, ShiftHoldsTheRunControlLikeAFinger) {
  auto* anim = engine.find("Player")->get_component<platform::Animator>();
  ASSERT_NE(anim, nullptr);
  key(SDLK_LSHIFT, true);
  frames(1);
  EXPECT_TRUE(anim->GetBool("Run"));
  key(SDLK_LSHIFT, false);
  frames(1);
  EXPECT_FALSE(anim->GetBool("Run"));
}

TEST_F(GameplayWindow, TheWinDialogShowsItsButtonsInPlace) {
  std::string error;
  ASSERT_TRUE(platform::call_op(gm, "LevelComplete", {}, &error)) << error;
  frames(5);
  platform::SceneObject* win = field("GameWinDialog");
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(win->active_in_hierarchy());
  Picture pic = capture();
  EXPECT_GT(pic.distinct_colours(), 12);
  EXPECT_GE(expect_buttons_where_their_rectangles_say(engine, pic), 1);
  // Escape on a won level takes the way home, never the pause dialog.
  EXPECT_FALSE(field("PauseDialog")->active_self());
  key(SDLK_ESCAPE, true);
  key(SDLK_ESCAPE, false);
  frames(2);
  EXPECT_EQ(engine.active_scene().name, "Main Menu");
}

}  // namespace
