// The desktop shell; see shell.h.
//
// One frame:
//   1. the UI's widgets are laid out as the scene stands, so pointer events hit what is seen
//   2. SDL events: keys, mouse and fingers to input state; presses and releases to the widgets
//   3. the frame's input is handed to the engine, ImGui starts its frame, the GUI pass opens
//   4. the engine steps on the real clock's delta
//   5. speech clips are queued (audio events drove the sound as the engine recorded them)
//   6. 3D pass, then mini-map, canvases, the stand-ins' views and the F3 overlay through ImGui
//   7. capture for a screenshot, swap
#include "app/shell/shell.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

#include "app/render/gl_api.h"
#include "app/render/imgui_gui_backend.h"
#include "app/render/minimap.h"
#include "app/render/pointer_router.h"
#include "app/render/scene_renderer.h"
#include "app/render/service_overlays.h"
#include "app/render/texture_cache.h"
#include "app/render/touch_tracker.h"
#include "app/render/ui_painter.h"
#include "app/render/warm_up.h"
#include "app/shell/gamepad_input.h"
#include "app/shell/keyboard_input.h"
#include "app/shell/sound_system.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/standins/local_notifications.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"

namespace shell {
namespace {

using namespace render;
using platform::collect_ui;
using platform::ui_hit;
using platform::UiWidget;
using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontSizes[] = {18, 30, 52};
// Latin with its supplements, general punctuation, currency signs and arrows.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF, 0};

int mouse_index(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

// [SECTION] State ------------------------------------------------------------------------------

struct DesktopShell::Impl {
  Impl(platform::Engine& e, ShellOptions o) : engine(e), options(std::move(o)) {}

  platform::Engine& engine;
  ShellOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool sdl_video = false;
  bool imgui_sdl = false, imgui_gl = false;
  ImGuiContext* imgui = nullptr;

  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<render::WarmUp> warm_up;  // while the launch screen is up
  bool songs_prepared = false;              // by the warm-up, before its models
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<SoundSystem> sound;
  // The sound follows the engine's audio events as they are recorded.
  struct SoundFollower : platform::EventListener {
    platform::Engine* engine = nullptr;
    SoundSystem* sound = nullptr;
    void on_event(const platform::Event& e) override {
      if (sound) sound->handle(*engine, e);
    }
  } sound_follower;
  FontSet fonts;
  ImGuiGuiBackend gui;
  ServiceOverlays overlays;
  PointerRouter router;
  TouchTracker touches;
  KeyboardState keyboard;
  std::vector<UiWidget> ui;

  // Sizes: drawable pixels, window points.
  int dw = 0, dh = 0, ww = 0, wh = 0;
  float dpi = 96;

  // Input gathered from this frame's events.
  platform::Vec2 mouse{};
  bool mouse_in_window = false;
  bool mouse_held[3] = {}, mouse_down[3] = {}, mouse_up[3] = {};
  float mouse_dx = 0, mouse_dy = 0, wheel = 0;
  std::set<std::string> keys_down;
  bool back_pressed = false;
  bool quit = false;
  // The pointer ImGui sees (points): the mouse, or a finger on a touch screen. This ImGui's SDL
  // backend polls SDL's own mouse state, which events that did not come from the system (touch
  // without a mouse, tests) never change, so the shell hands it the pointer from the events.
  ImVec2 gui_pointer{-FLT_MAX, -FLT_MAX};
  bool gui_pointer_held = false, gui_pointer_pressed = false;
  std::optional<SDL_FingerID> gui_finger;

  // Screen settings as last applied to SDL.
  platform::Input::CursorLock applied_lock = platform::Input::CursorLock::None;
  bool applied_cursor_visible = true;
  int applied_sleep = -2;

  bool show_stats = false;
  std::unique_ptr<GamepadInput> gamepad;
  bool pad_down = false;
  std::optional<platform::InputKind> last_input;  // none yet: the screen's kind decides
  bool applied_fullscreen_setting = false;
  bool was_modal = false;  // an ad view or popup was up at the last frame's start
  bool font_pixels_freed = false;
  bool capture = false;
  std::vector<uint8_t> captured;
  int captured_w = 0, captured_h = 0;
  double cap_fps = 60;
  FrameStats stats;
  std::vector<double> recent_ms;  // ring of the last frames
  size_t recent_next = 0;
  int ui_commands = 0;  // ImGui draw commands of the last frame
  Clock::time_point started = Clock::now();
  Clock::time_point last_frame_start{};
  double frame_interval_ms = 0;  // smoothed time from one frame's start to the next, pacing included

  float points_per_pixel() const { return dw > 0 ? static_cast<float>(ww) / static_cast<float>(dw) : 1.0f; }
  platform::Vec2 to_pixels(float x_points, float y_points) const {
    float k = dw > 0 && ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    return {x_points * k, static_cast<float>(dh) - y_points * k};
  }
  void refresh_sizes() {
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    SDL_GetWindowSize(window, &ww, &wh);
  }
  void relayout() { ui = collect_ui(engine, static_cast<float>(dw), static_cast<float>(dh)); }

  bool open(std::string& error);
  void close();
  void load_fonts();
  void handle_event(const SDL_Event& e, bool modal);
  void fill_input(double dt, bool modal);
  void apply_screen_settings();
  void toggle_fullscreen();
  void draw_minimap_overlay();
  void draw_stats_overlay();
  void read_pixels();
};

// [SECTION] Opening and closing -------------------------------------------------------------------

bool DesktopShell::Impl::open(std::string& error) {
  const auto& settings = engine.service<platform::Settings>();
  // Fingers must not move the mouse of the canvases (they are routed on their own), but ImGui
  // still needs them as mouse for the popups' buttons: SDL marks those events as touch-made.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  sdl_video = true;
  // Attributes go before the window exists.
#if defined(__EMSCRIPTEN__)
  // OpenGL ES 3.0 is WebGL 2 in a page.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  window = SDL_CreateWindow("Torvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(options.width, 64),
                            std::max(options.height, 64),
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  gl = SDL_GL_CreateContext(window);
  if (!gl) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(settings.get_bool("shell.vsync", true) ? 1 : 0);
  cap_fps = settings.get_double("shell.max_fps", 60);
  show_stats = settings.get_bool("shell.show_stats", false);
  if (settings.get_bool("shell.fullscreen", false)) toggle_fullscreen();
  applied_fullscreen_setting = settings.get_bool("shell.fullscreen", false);
  float ddpi = 0;
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) dpi = ddpi;

  IMGUI_CHECKVERSION();
  imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written next to the player's working folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  load_fonts();
  imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(window, gl);
  imgui_gl = ImGui_ImplOpenGL3_Init(glsl_version());
  if (!imgui_sdl || !imgui_gl) {
    error = "Dear ImGui backends failed to start";
    return false;
  }

  renderer = std::make_unique<SceneRenderer>();
  if (!renderer->init(error)) return false;
  warm_up = std::make_unique<render::WarmUp>(engine);
  textures = std::make_unique<TextureCache>();
  gamepad = std::make_unique<GamepadInput>();
  sound = std::make_unique<SoundSystem>();
  std::string audio_error;
  if (!sound->open(audio_error)) engine.log().info("shell: no audio output (" + audio_error + "); running silent");

  engine.gui().set_backend(&gui);
  sound_follower.engine = &engine;
  sound_follower.sound = sound.get();
  engine.events().add_listener(&sound_follower);
  sound->catch_up(engine);
  refresh_sizes();
  const char* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine.log().info(std::string("shell: window ") + std::to_string(dw) + "x" + std::to_string(dh) + " on " +
                    (renderer_name ? renderer_name : "an unknown GL renderer"));
  started = Clock::now();
  return true;
}

// Fullscreen on the desktop's own mode, so switching never changes the monitor's resolution; the
// size change that follows lays the screens out again.
void DesktopShell::Impl::toggle_fullscreen() {
  const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    engine.log().info(std::string("shell: fullscreen unavailable (") + SDL_GetError() + ")");
  else
    engine.log().info(on ? "shell: windowed" : "shell: fullscreen");
}

void DesktopShell::Impl::load_fonts() {
  const auto& settings = engine.service<platform::Settings>();
  ImGuiIO& io = ImGui::GetIO();
  std::string path = settings.get_string("shell.font", kDefaultFont);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    for (float size : kFontSizes) {
      ImFontConfig cfg;
      // Oversampling sharpens small text; big glyphs do not need it and would triple the atlas.
      cfg.OversampleH = size < 24 ? 2 : 1;
      cfg.OversampleV = 1;
      if (ImFont* f = io.Fonts->AddFontFromFileTTF(path.c_str(), size, &cfg, kGlyphRanges))
        fonts.sizes.push_back({size, f});
    }
  }
  if (fonts.sizes.empty()) {
    engine.log().error("shell: font " + path + " cannot be read; labels use the built-in bitmap font");
    ImFontConfig cfg;
    cfg.SizePixels = 13;
    fonts.sizes.push_back({13, io.Fonts->AddFontDefault(&cfg)});
  }
}

void DesktopShell::Impl::close() {
  engine.gui().set_backend(nullptr);
  router.cancel_all();
  engine.events().remove_listener(&sound_follower);
  sound.reset();
  gamepad.reset();
  // GL objects go while their context is still current.
  textures.reset();
  renderer.reset();
  if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
  if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
  imgui_gl = imgui_sdl = false;
  if (imgui) ImGui::DestroyContext(imgui);
  imgui = nullptr;
  if (gl) SDL_GL_DeleteContext(gl);
  gl = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  if (sdl_video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
  sdl_video = false;
}

// [SECTION] Input --------------------------------------------------------------------------------

void DesktopShell::Impl::handle_event(const SDL_Event& e, bool modal) {
  // The GUI pass's buttons and the modal views take the mouse before the canvases do.
  const bool mouse_taken = modal || gui.is_mouse_over_button();
  switch (e.type) {
    case SDL_MOUSEMOTION:
      gui_pointer = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        gui_pointer = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        gui_pointer_held = e.type == SDL_MOUSEBUTTONDOWN;
        gui_pointer_pressed |= gui_pointer_held;
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // The first finger down is ImGui's pointer until it lifts.
      if (e.type == SDL_FINGERDOWN && !gui_finger) gui_finger = e.tfinger.fingerId;
      if (gui_finger && *gui_finger == e.tfinger.fingerId) {
        gui_pointer = {e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)};
        gui_pointer_held = e.type != SDL_FINGERUP;
        gui_pointer_pressed |= e.type == SDL_FINGERDOWN;
        if (e.type == SDL_FINGERUP) gui_finger.reset();
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && !gui_pointer_held) gui_pointer = {-FLT_MAX, -FLT_MAX};
      break;
    default:
      break;
  }
  if (std::string pad_button; gamepad && gamepad->handle(e, pad_button, pad_down)) {
    if (!gamepad->is_connected()) {
      // The last pad went: nothing it held stays held.
      const std::set<std::string> held = keyboard.held();
      for (const std::string& k : held)
        if (k.rfind("pad ", 0) == 0) keyboard.key_up(k);
    }
    if (pad_button.empty()) return;
    last_input = platform::InputKind::Gamepad;
    if (pad_down) {
      keyboard.key_down(pad_button);
      keys_down.insert(pad_button);
      // East and start are the pad's back key.
      if (pad_button == "pad b" || pad_button == "pad start") back_pressed = true;
    } else {
      keyboard.key_up(pad_button);
    }
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          engine.set_application_focus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys and fingers released while away would otherwise stay held.
          keyboard.release_all();
          for (bool& h : mouse_held) h = false;
          router.cancel_all();
          touches.cancel_all();
          engine.set_application_focus(false);
          break;
        case SDL_WINDOWEVENT_ENTER:
          mouse_in_window = true;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          mouse_in_window = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          refresh_sizes();
          relayout();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          quit = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;
      std::string name = key_name(e.key.keysym.sym);
      if (name.empty()) break;
      last_input = platform::InputKind::Keyboard;
      keyboard.key_down(name);
      if (e.key.keysym.sym == SDLK_F3) show_stats = !show_stats;
      if (e.key.keysym.sym == SDLK_F11 ||
          ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
        toggle_fullscreen();
      keys_down.insert(name);
      // Escape is the back key; what it closes or opens is the game's to decide.
      if (e.key.keysym.sym == SDLK_ESCAPE) back_pressed = true;
      break;
    }
    case SDL_KEYUP:
      keyboard.key_up(key_name(e.key.keysym.sym));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse = to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      mouse_in_window = true;
      last_input = platform::InputKind::Mouse;
      mouse_dx += static_cast<float>(e.motion.xrel);
      mouse_dy -= static_cast<float>(e.motion.yrel);  // up is positive, as the game reads it
      if (router.is_down(kMousePointer)) router.move(kMousePointer, mouse, ui);
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = mouse_index(e.button.button);
      if (b < 0) break;
      last_input = platform::InputKind::Mouse;
      mouse = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouse_held[b] = mouse_down[b] = true;
      if (b == 0 && !mouse_taken) {
        router.down(kMousePointer, mouse, ui);
        relayout();
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = mouse_index(e.button.button);
      if (b < 0) break;
      mouse = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouse_held[b] = false;
      mouse_up[b] = true;
      if (b == 0) {
        router.up(kMousePointer, mouse, ui);
        relayout();
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      wheel += e.wheel.preciseY;
      break;
    case SDL_FINGERDOWN: {
      platform::Vec2 p{e.tfinger.x * static_cast<float>(dw), (1.0f - e.tfinger.y) * static_cast<float>(dh)};
      last_input = platform::InputKind::Touch;
      int id = touches.finger_down(static_cast<int64_t>(e.tfinger.fingerId), p);
      if (!modal) {
        router.down(id, p, ui);
        relayout();
      }
      break;
    }
    case SDL_FINGERMOTION: {
      platform::Vec2 p{e.tfinger.x * static_cast<float>(dw), (1.0f - e.tfinger.y) * static_cast<float>(dh)};
      int id = touches.finger_move(static_cast<int64_t>(e.tfinger.fingerId), p);
      if (id >= 0) router.move(id, p, ui);
      break;
    }
    case SDL_FINGERUP: {
      platform::Vec2 p{e.tfinger.x * static_cast<float>(dw), (1.0f - e.tfinger.y) * static_cast<float>(dh)};
      int id = touches.finger_up(static_cast<int64_t>(e.tfinger.fingerId), p);
      if (id >= 0) {
        router.up(id, p, ui);
        relayout();
      }
      break;
    }
    default:
      break;
  }
}

void DesktopShell::Impl::fill_input(double dt, bool modal) {
  platform::Input& in = engine.input();
  in.screen_width = dw;
  in.screen_height = dh;
  in.dpi = dpi;
  in.touch_supported = SDL_GetNumTouchDevices() > 0;
  in.mouse_position = mouse;
  for (int b = 0; b < 3; ++b) {
    in.mouse_held[b] = mouse_held[b];
    in.mouse_down[b] = mouse_down[b];
    in.mouse_up[b] = mouse_up[b];
  }
  // The player's key bindings, as the game's options wrote them into the settings.
  const platform::Settings& settings = engine.service<platform::Settings>();
  WalkKeys walk_keys;
  walk_keys.forward = settings.get_string("input.key.forward", walk_keys.forward);
  walk_keys.back = settings.get_string("input.key.back", walk_keys.back);
  walk_keys.left = settings.get_string("input.key.left", walk_keys.left);
  walk_keys.right = settings.get_string("input.key.right", walk_keys.right);
  keyboard.update_axes(dt, walk_keys);
  // The stick or the keys, whichever is pushed further.
  auto stronger = [](float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; };
  in.axes["Horizontal"] = stronger(keyboard.horizontal(), gamepad ? gamepad->move_x() : 0.0f);
  in.axes["Vertical"] = stronger(keyboard.vertical(), gamepad ? gamepad->move_y() : 0.0f);
  in.axes["Look X"] = gamepad ? gamepad->look_x() : 0.0f;
  in.axes["Look Y"] = gamepad ? gamepad->look_y() : 0.0f;
  if (gamepad && (gamepad->move_x() != 0 || gamepad->move_y() != 0 || gamepad->look_x() != 0 || gamepad->look_y() != 0))
    last_input = platform::InputKind::Gamepad;
  // Before any input, a touch screen is spoken of as one; otherwise the mouse and keys.
  in.last_input = last_input.value_or(in.touch_supported ? platform::InputKind::Touch : platform::InputKind::Mouse);
  // The game's mouse axes count 0.1 per pixel of movement.
  in.axes["Mouse X"] = mouse_dx * 0.1f;
  in.axes["Mouse Y"] = mouse_dy * 0.1f;
  in.axes["Mouse ScrollWheel"] = wheel * 0.1f;
  in.keys_held.clear();
  for (const std::string& k : keyboard.held()) in.keys_held[k] = true;
  in.keys_down.clear();
  for (const std::string& k : keys_down) in.keys_down[k] = true;
  in.back_pressed = back_pressed;
  back_pressed = false;
  in.run_held =
      keyboard.is_held(settings.get_string("input.key.run", "left shift")) || (gamepad && gamepad->run_held());
  in.touches = touches.next_frame();
  in.pointer_over_ui.clear();
  const bool mouse_taken = modal || gui.is_mouse_over_button();
  in.pointer_over_ui[kMousePointer] = mouse_taken || ui_hit(ui, mouse) >= 0;
  for (const platform::Touch& t : in.touches) in.pointer_over_ui[t.finger_id] = modal || ui_hit(ui, t.position) >= 0;
  for (bool& d : mouse_down) d = false;
  for (bool& u : mouse_up) u = false;
  mouse_dx = mouse_dy = wheel = 0;
  keys_down.clear();
}

void DesktopShell::Impl::apply_screen_settings() {
  const platform::Input& in = engine.input();
  // A change of the full-screen setting (the game's options screen) takes effect at once; F11
  // toggles on top of it until the setting changes again.
  const bool want_fullscreen = engine.service<platform::Settings>().get_bool("shell.fullscreen", false);
  if (want_fullscreen != applied_fullscreen_setting) {
    applied_fullscreen_setting = want_fullscreen;
    const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (on != want_fullscreen) toggle_fullscreen();
  }
  if (in.cursor_lock != applied_lock) {
    applied_lock = in.cursor_lock;
    SDL_SetRelativeMouseMode(applied_lock == platform::Input::CursorLock::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window, applied_lock == platform::Input::CursorLock::Confined ? SDL_TRUE : SDL_FALSE);
  }
  if (in.cursor_visible != applied_cursor_visible) {
    applied_cursor_visible = in.cursor_visible;
    SDL_ShowCursor(applied_cursor_visible ? SDL_ENABLE : SDL_DISABLE);
  }
  if (in.sleep_timeout != applied_sleep) {
    applied_sleep = in.sleep_timeout;
    if (applied_sleep == -1)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
}

// [SECTION] Drawing ------------------------------------------------------------------------------

void DesktopShell::Impl::draw_minimap_overlay() {
  const auto& settings = engine.service<platform::Settings>();
  if (!settings.get_bool("shell.minimap.show", true)) return;
  platform::Camera* camera = active_camera(engine);
  if (!camera) return;
  platform::SceneObject* player = engine.find_with_tag("Player");
  platform::Vec3 centre = player ? player->position() : camera->object()->position();
  auto dots = minimap_dots(engine, centre, render::kMinimapNorth,
                           static_cast<float>(settings.get_double("shell.minimap.range", 25)));
  if (dots.empty()) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const MinimapPlace place =
      minimap_place(vp->Size.x, vp->Size.y, settings.get_string("shell.minimap.corner", "top-right"));
  const float view = render::minimap_bearing(camera->object()->forward());
  const float facing = player ? render::minimap_bearing(player->forward()) : view;
  draw_minimap(*ImGui::GetBackgroundDrawList(), {vp->Pos.x + place.x, vp->Pos.y + place.y}, place.radius, dots, facing,
               view);
}

void DesktopShell::Impl::draw_stats_overlay() {
  double avg = 0, worst = 0;
  for (double ms : recent_ms) {
    avg += ms;
    worst = std::max(worst, ms);
  }
  if (!recent_ms.empty()) avg /= static_cast<double>(recent_ms.size());
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos({vp->Pos.x + kStatsOverlayLeft, vp->Pos.y + stats_overlay_top(vp->Size.y)});
  ImGui::SetNextWindowBgAlpha(0.65f);
  ImGui::Begin("##frame_stats", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
  ImGui::Text("frame %.2f ms  (avg %.2f, max %.2f)  %.0f fps", stats.last_ms, avg, worst,
              frame_interval_ms > 0 ? 1000.0 / frame_interval_ms : 0.0);
  ImGui::Text("draw calls %d  (3D %d, UI %d)", stats.draw_calls, renderer->stats().draw_calls, ui_commands);
  ImGui::Text("objects %d  meshes %d  culled %d  particles %d", stats.objects, renderer->stats().meshes,
              renderer->stats().culled, renderer->stats().particles);
  ImGui::Text("scene \"%s\"  time scale %.2f  %dx%d", engine.active_scene().name.c_str(), engine.time_scale(), dw, dh);
  ImGui::End();
}

void DesktopShell::Impl::read_pixels() {
  captured_w = dw;
  captured_h = dh;
  captured.assign(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, captured.data());
  // GL reads bottom row first; files and tests want the top row first, and no transparency.
  const size_t row = static_cast<size_t>(dw) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < dh / 2; ++y) {
    uint8_t* a = captured.data() + static_cast<size_t>(y) * row;
    uint8_t* b = captured.data() + static_cast<size_t>(dh - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.begin(), tmp.end(), b);
  }
  for (size_t i = 3; i < captured.size(); i += 4) captured[i] = 255;
}

// [SECTION] DesktopShell ------------------------------------------------------------------------

DesktopShell::DesktopShell(platform::Engine& engine, ShellOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {}

DesktopShell::~DesktopShell() {
  impl_->close();
}

bool DesktopShell::open(std::string& error) {
  if (impl_->open(error)) return true;
  impl_->close();
  return false;
}

bool DesktopShell::frame(double dt) {
  Impl& s = *impl_;
  if (!s.window) return false;
  const Clock::time_point t0 = Clock::now();
  platform::Engine& engine = s.engine;
  if (s.last_frame_start != Clock::time_point{}) {
    double interval = std::chrono::duration<double, std::milli>(t0 - s.last_frame_start).count();
    s.frame_interval_ms = s.frame_interval_ms > 0 ? s.frame_interval_ms * 0.95 + interval * 0.05 : interval;
  }
  s.last_frame_start = t0;

  s.refresh_sizes();
  s.relayout();
  const bool modal = ServiceOverlays::is_modal(engine);
  // A press held from before a view came up must not turn into a click on what it now covers.
  if (modal && !s.was_modal) s.router.cancel_all();
  s.was_modal = modal;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    s.handle_event(e, modal);
  }
  s.fill_input(dt, modal);
  if (engine.has_service<platform::LocalNotifications>()) engine.service<platform::LocalNotifications>().poll();

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = s.gui_pointer;
  io.MouseDown[0] = s.gui_pointer_held || s.gui_pointer_pressed;  // a click within one frame still counts
  s.gui_pointer_pressed = false;
  ImGui::NewFrame();
  s.gui.begin_pass(s.points_per_pixel(), &s.fonts);
  engine.step(dt);
  s.gui.end_pass();

  s.sound->play_speech(engine);
  s.sound->update(engine, dt);
  s.apply_screen_settings();

  // The launch screen waits anyway: the songs are rendered behind it, then one model a frame
  // is drawn, so later screens' first frames find their music, programs and textures ready. A
  // start on another screen skips it.
  if (s.warm_up && engine.active_scene().build_index == 0 && !s.warm_up->done()) {
    if (!s.songs_prepared) s.songs_prepared = !s.sound->prepare_next_song(engine);
    if (s.songs_prepared) s.warm_up->step(*s.renderer, *s.textures, s.dw, s.dh);
  } else {
    s.warm_up.reset();
  }
  s.renderer->render(engine, s.dw, s.dh);
  s.relayout();
  if (s.mouse_in_window && !ServiceOverlays::is_modal(engine) && !s.gui.is_mouse_over_button())
    s.router.set_hover(s.mouse, s.ui);
  else
    s.router.clear_hover();
  s.draw_minimap_overlay();
  UiPaintContext ctx;
  ctx.fonts = &s.fonts;
  ctx.textures = s.textures.get();
  ctx.router = &s.router;
  ctx.mapping = {static_cast<float>(s.dh), s.points_per_pixel()};
  paint_ui(*ImGui::GetBackgroundDrawList(), s.ui, ctx);
  const double now = std::chrono::duration<double>(t0 - s.started).count();
  s.overlays.draw(engine, s.fonts, now);
  if (s.show_stats) s.draw_stats_overlay();
  ImGui::Render();
  glViewport(0, 0, s.dw, s.dh);
  ImDrawData* dd = ImGui::GetDrawData();
  ImGui_ImplOpenGL3_RenderDrawData(dd);
  if (!s.font_pixels_freed) {
    // The atlas is on the GPU after the first frame; its CPU copies are megabytes of nothing.
    ImGui::GetIO().Fonts->ClearTexData();
    s.font_pixels_freed = true;
  }
  s.ui_commands = 0;
  for (int i = 0; i < dd->CmdListsCount; ++i) s.ui_commands += dd->CmdLists[i]->CmdBuffer.Size;
  if (s.capture) {
    s.read_pixels();
    s.capture = false;
  }
  SDL_GL_SwapWindow(s.window);
  if (engine.frame_count() % 600 == 0) s.textures->collect();

  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  s.stats.last_ms = ms;
  s.stats.draw_calls = s.renderer->stats().draw_calls + s.ui_commands;
  s.stats.meshes = s.renderer->stats().meshes;
  s.stats.objects = static_cast<int>(engine.object_count());
  if (s.recent_ms.size() < 120)
    s.recent_ms.push_back(ms);
  else
    s.recent_ms[s.recent_next++ % s.recent_ms.size()] = ms;
  return !s.quit && !engine.device().quit_requested();
}

int DesktopShell::run() {
  Impl& s = *impl_;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  bool first = true;
  for (;;) {
    const Clock::time_point now = Clock::now();
    double dt = first ? 1.0 / 60 : std::chrono::duration<double>(now - last).count();
    first = false;
    last = now;
    const bool final = s.options.seconds > 0 && std::chrono::duration<double>(now - start).count() >= s.options.seconds;
    if (final && !s.options.screenshot.empty()) capture_next_frame();
    const bool go_on = frame(dt);
    if (final || !go_on) break;
    if (s.cap_fps > 0)
      std::this_thread::sleep_until(
          now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / s.cap_fps)));
  }
  if (!s.options.screenshot.empty()) {
    if (s.captured.empty()) {
      capture_next_frame();
      frame(0);
    }
    std::string error;
    if (!write_png(s.options.screenshot, error)) {
      std::cerr << "torvane: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

void DesktopShell::capture_next_frame() {
  impl_->capture = true;
}
const std::vector<uint8_t>& DesktopShell::captured_rgba() const {
  return impl_->captured;
}
int DesktopShell::captured_width() const {
  return impl_->captured_w;
}
int DesktopShell::captured_height() const {
  return impl_->captured_h;
}
int DesktopShell::drawable_width() const {
  return impl_->dw;
}
int DesktopShell::drawable_height() const {
  return impl_->dh;
}
float DesktopShell::points_per_pixel() const {
  return impl_->points_per_pixel();
}
const FrameStats& DesktopShell::stats() const {
  return impl_->stats;
}
void DesktopShell::set_frame_cap(double fps) {
  impl_->cap_fps = fps;
}
void DesktopShell::set_vsync(bool on) {
  if (impl_->gl) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

bool DesktopShell::write_png(const std::string& path, std::string& error) const {
  const Impl& s = *impl_;
  if (s.captured.empty()) {
    error = path + ": no frame was captured";
    return false;
  }
  if (!stbi_write_png(path.c_str(), s.captured_w, s.captured_h, 4, s.captured.data(), s.captured_w * 4)) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace shell

int run_desktop_shell(platform::Engine& engine, const ShellOptions& options) {
  shell::DesktopShell shell(engine, options);
  std::string error;
  if (!shell.open(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 1;
  }
  return shell.run();
}

extern "C" int torvane_window_main(platform::Engine& engine, const ShellOptions& options) {
  return run_desktop_shell(engine, options);
}
