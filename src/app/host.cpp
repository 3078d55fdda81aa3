// Option parsing and service wiring shared by the headless runner and the desktop shell.
#include "app/host.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/assets/model_cache.h"
#include "platform/core/decimal.h"
#include "platform/core/json_preload.h"
#include "platform/services/host_services.h"

namespace app {

const char* usage() {
  return "usage: torvane [options]\n"
         "  --headless          run without a window on a fixed 60 Hz clock\n"
         "  --data-dir DIR      the game's data folder (default: $XDG_DATA_HOME/torvane)\n"
         "  --fresh             start from an empty store (needs --data-dir)\n"
         "  --config FILE       JSON settings merged over assets/config/default.json\n"
         "  --seed N            seed of the random source (an unsigned whole number)\n"
         "  --start-scene NAME  scene to start with (default: build index 0)\n"
         "  --seconds S         stop after S seconds of game time (0 to 86400)\n"
         "  --events FILE       write every event as a JSON line\n"
         "  --script FILE       run a scenario script (exit status 0 when every step passes);\n"
         "                      with a window, it sets the game up before the window opens\n"
         "  --autoplay          play the whole road from the splash (assets/walkthroughs/autoplay.txt)\n"
         "                      on a temporary data folder, unless --data-dir is given\n"
         "  --lenient           scene load errors do not fail a script\n"
         "  --screenshot FILE   (window) write a PNG of the last frame and exit\n"
         "  --window WxH        (window) window size in points (default 1280x720)\n"
         "  todo ARGS...        list, add, check, sort or reset the to-do list asset\n"
         "  --help              this text\n";
}

namespace {

// The longest run --seconds asks for: a day of game time. More is a typing mistake, and a headless
// run of it would never end.
constexpr double kMaxSeconds = 86400;

// The whole text must be the number: "5abc" is refused, not read as 5.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}
bool parse_whole(const std::string& text, double& out) {
  return platform::parse_decimal(text, out);
}

}  // namespace

bool parse_options(int argc, char** argv, HostOptions& o, std::string& error) {
  auto need = [&](int& i, std::string& dst) {
    if (i + 1 >= argc) {
      error = std::string(argv[i]) + " needs a value";
      return false;
    }
    dst = argv[++i];
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--has-shell")
      o.has_shell_query = true;
    else if (a == "--autoplay")
      o.autoplay = true;
    else if (a == "--fresh")
      o.fresh = true;
    else if (a == "--lenient")
      o.lenient = true;
    else if (a == "--data-dir") {
      if (!need(i, o.data_dir)) return false;
      o.data_dir_given = true;
    } else if (a == "--config") {
      if (!need(i, o.config_file)) return false;
    } else if (a == "--start-scene") {
      if (!need(i, o.start_scene)) return false;
    } else if (a == "--events") {
      if (!need(i, o.events_file)) return false;
    } else if (a == "--script") {
      if (!need(i, o.script_file)) return false;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(o.script_file, ec) || !std::ifstream(o.script_file)) {
        error = "--script " + o.script_file + ": not a readable file";
        return false;
      }
    } else if (a == "--screenshot") {
      if (!need(i, o.screenshot)) return false;
    } else if (a == "--window") {
      if (!need(i, v)) return false;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !parse_whole(v.substr(0, x), w) || !parse_whole(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 8192 || h > 8192) {
        error = "--window needs WIDTHxHEIGHT between 64 and 8192, got \"" + v + "\"";
        return false;
      }
      o.window_width = w, o.window_height = h;
    } else if (a == "--seed") {
      if (!need(i, v)) return false;
      // from_chars refuses a sign, so "-1" does not wrap round to a huge seed.
      if (!parse_whole(v, o.seed)) {
        error = "--seed needs an unsigned whole number, got \"" + v + "\"";
        return false;
      }
      o.seed_given = true;
    } else if (a == "--seconds") {
      if (!need(i, v)) return false;
      double s = 0;
      if (!parse_whole(v, s) || !std::isfinite(s) || s < 0 || s > kMaxSeconds) {
        error = "--seconds needs a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxSeconds)) +
                ", got \"" + v + "\"";
        return false;
      }
      o.seconds = s;
    } else if (i == 1 && a.rfind("--", 0) != 0) {
      for (int j = i; j < argc; ++j) o.rest.push_back(argv[j]);
      return true;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.fresh && !o.data_dir_given) {
    error = "--fresh needs an explicit --data-dir (it never empties the player's own folder)";
    return false;
  }
  return true;
}

Host::Host(HostOptions options) : options_(std::move(options)) {}
Host::~Host() {
  if (engine_) engine_->store().flush();
  engine_.reset();
  sqlite_.reset();
  recording_.reset();
  device_.reset();
  if (!temp_data_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temp_data_dir_, ec);
  }
}

bool Host::init(std::string& error) {
#if defined(__GLIBC__)
  // Each scene load frees most of the heap and the next one grows it again; glibc would hand the
  // top back to the kernel after every unload and fault it in page by page on the next load.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  engine_ = std::make_unique<platform::Engine>();
  platform::Engine& e = *engine_;
  if (options_.headless) e.set_sprite_pixels(false);  // nothing is drawn: sizes are enough
  e.log().set_echo(false, true);
  // Every level draws most of the models: reading them on other cores while the splash and the
  // menus run takes their parsing off the first level load.
  e.service<platform::ModelCache>().preload_all();
  // The same for the scene and template files: the first load of each finds them parsed.
  e.service<platform::JsonPreload>().preload_scenes_and_templates();

  auto settings = std::make_unique<platform::Settings>();
  std::string err;
  // Without the deployment settings links open "" and analytics go out with empty ids: refuse to start.
  std::string defaults = e.asset_path("config/default.json");
  std::error_code dec;
  if (!std::filesystem::is_regular_file(defaults, dec)) {
    error = defaults + ": missing; the game cannot start without its default settings";
    return false;
  }
  if (!settings->merge_file(defaults, error)) return false;
  if (!options_.config_file.empty() && !settings->merge_file(options_.config_file, error)) return false;

  if (!options_.events_file.empty() && !e.events().open_file(options_.events_file)) {
    error = options_.events_file + ": cannot be written";
    return false;
  }
  e.events().set_keep_in_memory(false);
  e.events().record("run started", {{"headless", options_.headless}, {"config", options_.config_file}});

  std::string dir = options_.data_dir_given ? options_.data_dir : platform::default_data_dir();
  std::error_code ec;
  if (options_.autoplay && !options_.data_dir_given) {
    // The demo buys, unlocks and spends: on the player's own save that would rewrite their progress.
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "torvane-autoplay-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) {
      error = tmpl + ": cannot create the demo's temporary data folder";
      return false;
    }
    dir = temp_data_dir_ = tmpl;
    std::cout << "autoplay: playing on a temporary data folder, " << dir
              << ", removed afterwards (--data-dir DIR keeps the demo's data)\n";
  }
  // The folder holds the player's progress and device id: only the player may read it.
  if (std::filesystem::create_directories(dir, ec))
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) {
    error = dir + ": cannot create the data folder: " + ec.message();
    return false;
  }
  if (options_.fresh) {
    // Only the files the game itself writes; nothing else in the folder is touched. Copies of a
    // damaged store (settings.db.corrupt-*) are kept: they may hold progress worth recovering.
    for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      std::string n = entry.path().filename().string();
      if (n == "settings.db" || n == "settings.db-wal" || n == "settings.db-shm" || n == "settings.db-journal" ||
          n.rfind("MoreAppIcon_", 0) == 0 || n == "Pelmora_MoreApps.json" || n == "notifications.json")
        std::filesystem::remove(entry.path(), ec);
    }
  }

  // How long a store locked by another copy of the game may hold up the start, in milliseconds.
  const int open_timeout_ms =
      settings->get_int("settings_store.open_timeout_ms", platform::SqliteSettingsStore::kDefaultOpenTimeoutMs);
  sqlite_ = platform::SqliteSettingsStore::open(dir + "/settings.db", e.log(), open_timeout_ms);
  if (sqlite_) {
    recording_ = std::make_unique<platform::RecordingSettingsStore>(*sqlite_, e.events());
  } else {
    e.log().error(dir + "/settings.db: no store could be opened; progress will not be kept this run");
    memory_ = std::make_unique<platform::MemorySettingsStore>();
    recording_ = std::make_unique<platform::RecordingSettingsStore>(*memory_, e.events());
  }
  e.set_store(recording_.get());

  platform::WebLimits limits;
  limits.connect_timeout_ms = settings->get_int("web.connect_timeout_ms", static_cast<int>(limits.connect_timeout_ms));
  limits.total_timeout_ms = settings->get_int("web.total_timeout_ms", static_cast<int>(limits.total_timeout_ms));
  limits.max_body_bytes =
      static_cast<size_t>(settings->get_int("web.max_body_bytes", static_cast<int>(limits.max_body_bytes)));
  limits.max_redirects = settings->get_int("web.max_redirects", static_cast<int>(limits.max_redirects));
  web_ = platform::make_web_client(limits, &e.events());
  e.set_web(web_.get());

  device_ = std::make_unique<platform::Device>(dir, e.log(), &e.events());
  if (options_.headless)
    device_->set_url_opener(std::make_unique<platform::RecordingUrlOpener>());
  else
    device_->set_url_opener(platform::make_url_opener(settings->get_string("device.url_opener", "xdg-open")));
  // The phone build's platform headless (what the game was designed for); a desktop in the window,
  // where the camera turns with the middle mouse button instead of a finger.
  device_->set_platform_name(settings->get_string("device.platform", options_.headless ? "Android" : "Linux"));
  device_->seed(options_.seed_given ? options_.seed : static_cast<uint64_t>(settings->get_int("engine.seed", 1)));
  if (!settings->get_bool("device.reachable", true)) {
    device_->set_reachable(false);
    web_->set_offline(true);
  }
  e.set_device(device_.get());
  e.set_fixed_delta_time(settings->get_double("engine.fixed_delta_time", 0.02));
  // Headless, speech is heard by no one and, without an event file, its length seen by no one.
  if (options_.headless && options_.events_file.empty()) settings->set("speech.render_audio", false);
  e.provide<platform::Settings>(std::move(settings));
  return true;
}

bool Host::load_start_scene(std::string& error) {
  platform::Engine& e = *engine_;
  std::string name = options_.start_scene;
  if (name.empty()) {
    if (e.build_list().empty()) {
      error = "assets/build.json lists no scenes";
      return false;
    }
    name = e.build_list().front();
  }
  if (!e.load_scene_now(name)) {
    error = "cannot load scene \"" + name + "\"";
    return false;
  }
  return true;
}

}  // namespace app
