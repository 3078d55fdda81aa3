// Option parsing and service wiring shared by the headless runner and the desktop shell.
#include "app/host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {

const char* usage() {
  return "usage: torvane [options]\n"
         "  --headless          run without a window on a fixed 60 Hz clock\n"
         "  --data-dir DIR      the game's data folder (default: $XDG_DATA_HOME/torvane)\n"
         "  --fresh             start from an empty store (needs --data-dir)\n"
         "  --config FILE       JSON settings merged over assets/config/default.json\n"
         "  --seed N            seed of the random source\n"
         "  --start-scene NAME  scene to start with (default: build index 0)\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --events FILE       write every event as a JSON line\n"
         "  --script FILE       run a scenario script (exit status 0 when every step passes)\n"
         "  --autoplay          play the whole road from the splash (assets/walkthroughs/autoplay.txt)\n"
         "  --lenient           scene load errors do not fail a script\n"
         "  --screenshot FILE   (window) write a PNG of the last frame and exit\n"
         "  todo ARGS...        list, add, check, sort or reset the to-do list asset\n"
         "  --help              this text\n";
}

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
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--has-shell") o.has_shell_query = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--fresh") o.fresh = true;
    else if (a == "--lenient") o.lenient = true;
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
    } else if (a == "--screenshot") {
      if (!need(i, o.screenshot)) return false;
    } else if (a == "--seed") {
      if (!need(i, v)) return false;
      try {
        o.seed = std::stoull(v);
        o.seed_given = true;
      } catch (...) {
        error = "--seed needs a whole number";
        return false;
      }
    } else if (a == "--seconds") {
      if (!need(i, v)) return false;
      try {
        o.seconds = std::stod(v);
      } catch (...) {
        error = "--seconds needs a number";
        return false;
      }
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
}

bool Host::init(std::string& error) {
  engine_ = std::make_unique<platform::Engine>();
  platform::Engine& e = *engine_;
  e.log().set_echo(false, true);

  auto settings = std::make_unique<platform::Settings>();
  std::string err;
  std::string defaults = e.asset_path("config/default.json");
  if (std::filesystem::exists(defaults) && !settings->merge_file(defaults, err)) e.log().error(err);
  if (!options_.config_file.empty() && !settings->merge_file(options_.config_file, error)) return false;

  if (!options_.events_file.empty() && !e.events().open_file(options_.events_file)) {
    error = options_.events_file + ": cannot be written";
    return false;
  }
  e.events().set_keep_in_memory(false);
  e.events().record("run started", {{"headless", options_.headless}, {"config", options_.config_file}});

  std::string dir = options_.data_dir_given ? options_.data_dir : platform::default_data_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir + ": cannot create the data folder: " + ec.message();
    return false;
  }
  if (options_.fresh) {
    // Only the files the game itself writes; nothing else in the folder is touched.
    for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      std::string n = entry.path().filename().string();
      if (n.rfind("settings.db", 0) == 0 || n.rfind("MoreAppIcon_", 0) == 0 || n == "Pelmora_MoreApps.json" ||
          n == "notifications.json")
        std::filesystem::remove(entry.path(), ec);
    }
  }

  sqlite_ = platform::SqliteSettingsStore::open(dir + "/settings.db", e.log());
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
  limits.max_body_bytes = static_cast<size_t>(settings->get_int("web.max_body_bytes", static_cast<int>(limits.max_body_bytes)));
  limits.max_redirects = settings->get_int("web.max_redirects", static_cast<int>(limits.max_redirects));
  web_ = std::make_unique<platform::CurlWebClient>(limits, &e.events());
  e.set_web(web_.get());

  device_ = std::make_unique<platform::Device>(dir, e.log(), &e.events());
  if (options_.headless)
    device_->set_url_opener(std::make_unique<platform::RecordingUrlOpener>());
  else
    device_->set_url_opener(std::make_unique<platform::SpawnUrlOpener>(settings->get_string("device.url_opener", "xdg-open")));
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
