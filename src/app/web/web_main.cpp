// The browser host: the same engine, renderer and UI as the desktop shell, driven a frame at a
// time from the page's animation frame, with the browser's services (fetch, speech synthesis, new
// tabs, a data folder kept in IndexedDB). The page (page/index.html, page/torvane.js) passes the
// options from `index.html?args=...`, mounts the data folder and handles the phone's part: full
// screen, the upright-phone pause, the back gesture and the audio start on the first touch.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "app/host.h"
#include "app/render/service_overlays.h"
#include "app/script.h"
#include "app/shell/shell.h"
#include "app/web/browser.h"
#include "app/web/fetch_web_client.h"
#include "app/web/render_scale.h"
#include "platform/core/event_log.h"
#include "platform/core/reflection.h"
#include "platform/core/settings.h"
#include "platform/physics/third_person_controller.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"

namespace {

// Where the page mounts the browser's persistent storage (page/torvane.js).
constexpr const char* kDataFolder = "/data/torvane";
constexpr const char* kAutoplayFolder = "/tmp/torvane-autoplay";
// The most often the data folder is written out while the game keeps saving; a hidden or closing
// page writes it at once.
constexpr double kSyncIntervalMs = 1000;

// What the page does with the engine's events: notes store writes for the next sync, and prints
// every event on the console when the options ask for --events.
struct PageFollower : platform::EventListener {
  bool print_events = false;
  bool store_written = false;
  void on_event(const platform::Event& e) override {
    if (e.kind == "settings write" || e.kind == "settings flush") store_written = true;
    if (print_events) {
      nlohmann::json line{{"frame", e.frame}, {"time", e.time}, {"kind", e.kind}, {"fields", e.fields}};
      std::cout << "event " << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    }
  }
};

struct Page {
  std::unique_ptr<app::Host> host;
  std::unique_ptr<shell::DesktopShell> shell;
  PageFollower follower;
  web::RenderScale scale;
  double started_ms = 0, last_ms = 0, last_sync_ms = 0;
  bool first_frame_reported = false;
  // Where the time to the first frame went, in milliseconds from main's start (bench-web prints it).
  nlohmann::json startup = nlohmann::json::object();
  void mark(const char* phase) { startup[phase] = emscripten_get_now() - started_ms; }
  bool held_upright = false;  // the game is held behind the "rotate your phone" cover
};

Page* g_page = nullptr;

void write_data_folder(Page& p) {
  p.host->engine().store().flush();
  web::sync_data_folder();
  p.follower.store_written = false;
  p.last_sync_ms = emscripten_get_now();
}

// The phone's back gesture is the Escape key of the desktop: the shell routes it the same way.
void press_escape() {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
  }
}

void frame(void* arg) {
  Page& p = *static_cast<Page*>(arg);
  const double now = emscripten_get_now();
  // A tab in the background gets no frames: the first one back must not be a jump of minutes.
  const double dt = std::clamp((now - p.last_ms) / 1000.0, 0.0, 0.1);
  p.last_ms = now;
  for (int n = web::take_back_presses(); n > 0; --n) press_escape();
  // An upright phone holds the game as a phone holds an app under a full-screen view: game time,
  // the countdown and the physics wait, while the page goes on drawing and listening, so the game
  // picks up where it was as soon as the phone is turned.
  if (const bool upright = web::is_paused_by_page(); upright != p.held_upright) {
    p.held_upright = upright;
    if (upright)
      p.host->engine().hold_game(&p.held_upright);
    else
      p.host->engine().release_game(&p.held_upright);
  }
  if (!p.first_frame_reported) p.mark("first frame begun");
  if (!p.shell->frame(dt)) {
    write_data_folder(p);
    emscripten_cancel_main_loop();
    return;
  }
  if (!p.first_frame_reported) {
    p.first_frame_reported = true;
    p.mark("first frame drawn");
    web::report_first_frame(emscripten_get_now() - p.started_ms, p.startup.dump());
  } else if (auto s = p.scale.after_frame(p.shell->stats().last_ms, dt * 1000)) {
    web::set_render_scale(*s);
    p.host->engine().log().info("web: render scale " + std::to_string(*s) + " of the device pixels");
  }
  if (p.follower.store_written && now - p.last_sync_ms >= kSyncIntervalMs) write_data_folder(p);
}

// A script or config the page names that is not in the preloaded data comes from the page's own
// origin, into a folder of its own; empty when neither has it.
std::string resolve_page_file(const std::string& path) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_regular_file(path, ec)) return path;
  std::string text;
  if (!web::fetch_same_origin_text(path, text)) return path;  // the host reports it as missing
  const std::filesystem::path local = std::filesystem::path("/fetched") / std::filesystem::path(path).relative_path();
  std::filesystem::create_directories(local.parent_path(), ec);
  std::ofstream(local, std::ios::binary) << text;
  return local.string();
}

}  // namespace

// The page calls this when it is hidden or closed: the store reaches the browser's storage now.
extern "C" EMSCRIPTEN_KEEPALIVE void torvane_page_hidden() {
  if (g_page && g_page->host) write_data_folder(*g_page);
}

// What the page's tests read of the game, as JSON: "state" (scene, frame, game time, the
// player's position), "store KEY" (the stored text of a key), or a target as scripts name one
// (whether it is active, and its rectangle in CSS pixels from the canvas's top left). The
// returned text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torvane_probe(const char* query) {
  static std::string out;
  nlohmann::json j = nlohmann::json::object();
  if (!g_page || !g_page->host) return "{}";
  platform::Engine& engine = g_page->host->engine();
  const std::string q = query ? query : "";
  if (q == "state") {
    j["scene"] = engine.active_scene().name;
    j["frame"] = engine.frame_count();
    j["time"] = engine.unscaled_time();
    j["game_time"] = engine.time();
    j["paused"] = web::is_paused_by_page();
    j["held"] = engine.is_game_held();
    // Store writes not yet handed to the browser's storage (the page's own sync may still be running).
    j["unsynced"] = g_page->follower.store_written;
    if (g_page->shell) j["frame_ms"] = g_page->shell->stats().last_ms;
    // The overlay on top: "ad" (the full-screen ad view, closed top right), "popup" or "".
    switch (render::ServiceOverlays::top(engine)) {
      case render::ServiceOverlays::Modal::AdView:
        j["modal"] = "ad";
        break;
      case render::ServiceOverlays::Modal::Popup:
        j["modal"] = "popup";
        break;
      default:
        j["modal"] = "";
    }
    // The mechanic the joystick walks, and where its forward walks (degrees about y): a test
    // steers by it as a player steers by the view.
    for (const auto* walk : engine.find_objects_of_type<platform::ThirdPersonController>()) {
      if (!walk->object()->active_in_hierarchy()) continue;
      const platform::Vec3 p = walk->object()->position();
      j["player"] = {p.x, p.y, p.z};
      j["view_yaw"] = walk->view_yaw();
      break;
    }
  } else if (q.rfind("field ", 0) == 0) {
    // A field of a live behaviour, as scripts name it ("GameManager.CurrentLevel").
    std::string error;
    app::ScriptRunner runner(engine);
    platform::Component* c = nullptr;
    const platform::FieldInfo* f = nullptr;
    if (runner.field_target(q.substr(6), c, f, error))
      j["value"] = f->get(c);
    else
      j["error"] = error;
  } else if (q.rfind("store ", 0) == 0) {
    const std::string key = q.substr(6);
    j["has"] = engine.store().has_key(key);
    j["text"] = engine.store().get_string(key);
    j["int"] = engine.store().get_int(key);
  } else {
    std::string error;
    app::ScriptRunner runner(engine);
    platform::SceneObject* o = runner.resolve_target(q, error);
    j["found"] = o != nullptr;
    if (o) {
      j["active"] = o->active_in_hierarchy();
      if (const auto* t = o->get_component<platform::Text>()) j["text"] = t->text();
      const platform::Vec3 at = o->position();
      j["position"] = {at.x, at.y, at.z};
      const auto& in = engine.input();
      const float w = static_cast<float>(in.screen_width), h = static_cast<float>(in.screen_height);
      const double css = w > 0 ? EM_ASM_DOUBLE({ return Module.canvas.clientWidth; }) / w : 1;
      for (const platform::UiWidget& u : platform::collect_ui(engine, w, h))
        if (u.object == o)
          j["rect"] = {u.rect.x * css, (h - u.rect.y - u.rect.h) * css, u.rect.w * css, u.rect.h * css};
    } else {
      j["error"] = error;
    }
  }
  out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return out.c_str();
}

int main(int argc, char** argv) {
  // Files named by the options are fetched before the options are read (which checks them).
  std::vector<std::string> words(argv, argv + argc);
  for (size_t i = 1; i + 1 < words.size(); ++i)
    if (words[i] == "--script" || words[i] == "--config") words[i + 1] = resolve_page_file(words[i + 1]);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  app::HostOptions options;
  std::string error;
  if (!app::parse_options(static_cast<int>(args.size()), args.data(), options, error)) {
    std::cerr << "torvane: " << error << "\n" << app::usage();
    return 2;
  }
  static Page page;
  g_page = &page;
  page.started_ms = emscripten_get_now();
  // A page has one data folder: the browser's storage for this origin. The autoplay, as on the
  // desktop, never plays on the player's progress: it gets an empty folder in memory.
  options.data_dir = options.autoplay ? kAutoplayFolder : kDataFolder;
  options.data_dir_given = true;
  if (options.autoplay) options.fresh = true;
  if (!options.events_file.empty()) {
    page.follower.print_events = true;  // a page writes no files: the events go to the console
    options.events_file.clear();
  }
  page.host = std::make_unique<app::Host>(options);
  if (!page.host->init(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 2;
  }
  page.mark("host started");
  platform::Engine& engine = page.host->engine();
  engine.events().add_listener(&page.follower);
  if (!page.host->load_start_scene(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 2;
  }
  page.mark("start scene loaded");
  if (options.script_file.empty() && options.autoplay)
    options.script_file = engine.asset_path("walkthroughs/autoplay.txt");
  if (!options.script_file.empty()) {
    // As headless: the script plays on the fixed clock before the page takes over, its lines and
    // a failing step's "FILE:LINE: ..." on the console.
    app::ScriptRunner runner(engine);
    runner.set_fail_on_load_errors(!options.lenient);
    const uint64_t frame0 = engine.frame_count();
    const double t0 = emscripten_get_now();
    web::FetchWebClient::set_blocking(true);
    const bool ok = runner.run_file(options.script_file, error);
    web::FetchWebClient::set_blocking(false);
    // The script steps the engine without drawing: its time per frame is the game logic's.
    const uint64_t frames = engine.frame_count() - frame0;
    const double logic_ms = frames ? (emscripten_get_now() - t0) / static_cast<double>(frames) : 0;
    if (ok) {
      std::cout << "torvane: script passed: " << options.script_file << " (" << frames << " frames, " << logic_ms
                << " ms of game logic a frame)" << std::endl;
      if (options.autoplay) std::cout << "autoplay: the whole road worked" << std::endl;
    } else
      std::cerr << "torvane: script failed: " << error << std::endl;
    write_data_folder(page);
  }
  ShellOptions so;
  so.width = EM_ASM_INT({ return window.innerWidth; });
  so.height = EM_ASM_INT({ return window.innerHeight; });
  page.shell = std::make_unique<shell::DesktopShell>(engine, so);
  if (!page.shell->open(error)) {
    std::cerr << "torvane: " << error << "\n";
    return 1;
  }
  page.mark("window open");
  page.scale.configure(engine.service<platform::Settings>().get_double("web.render_scale", 0));
  if (page.scale.fixed()) web::set_render_scale(page.scale.value());
  page.last_ms = emscripten_get_now();
  // 0: the browser's animation frame paces the loop; the page stays alive after main returns.
  emscripten_set_main_loop_arg(frame, &page, 0, 0);
  return 0;
}
