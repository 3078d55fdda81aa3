// What both hosts share: command-line options, and an engine wired to real services
// (SQLite store in the data folder, the host's web client and link opener, device, deployment
// settings, event log).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"

namespace app {

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool has_shell_query = false;
  bool autoplay = false;
  bool fresh = false;    // start from an empty store (only with an explicit --data-dir)
  bool lenient = false;  // scene load errors do not fail a script
  std::string data_dir;
  bool data_dir_given = false;
  std::string config_file;
  std::string start_scene;
  std::string events_file;
  std::string script_file;
  std::string screenshot;
  int window_width = 1280, window_height = 720;  // window size in screen points
  uint64_t seed = 1;
  bool seed_given = false;
  double seconds = 0;  // 0: until the script ends or the window closes
  std::vector<std::string> rest;
};

// Parses argv; false with a message for an unknown or incomplete option.
bool parse_options(int argc, char** argv, HostOptions& out, std::string& error);
const char* usage();

class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();
  // Opens the data folder, the store and the services; false with a message when it cannot.
  bool init(std::string& error);
  platform::Engine& engine() { return *engine_; }
  const HostOptions& options() const { return options_; }
  // Loads the start scene (the option, or build index 0); false when it is missing.
  bool load_start_scene(std::string& error);

 private:
  HostOptions options_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<platform::SqliteSettingsStore> sqlite_;
  std::unique_ptr<platform::SettingsStore> recording_;
  std::unique_ptr<platform::MemorySettingsStore> memory_;
  std::unique_ptr<platform::WebClient> web_;
  std::unique_ptr<platform::Device> device_;
  // The demo's own data folder, removed when the host goes; empty when the run uses a real one.
  std::string temp_data_dir_;
};

// The headless runner: a fixed 60 Hz clock, as fast as the machine goes. Returns the exit status.
int run_headless(Host& host);

}  // namespace app
