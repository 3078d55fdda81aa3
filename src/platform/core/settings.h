// Deployment settings: web addresses, build switches and stand-in behaviour, from the JSON file
// given with --config over built-in defaults. Reached as engine().service<platform::Settings>().
//
// Keys are dotted paths into the JSON ("ads.interstitial_loaded", "web.analytics_collector").
// Values may name an environment variable instead: {"env": "TORVANE_KEYPASS", "default": "..."},
// so secrets stay out of files that are committed.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

class Engine;

class Settings {
 public:
  explicit Settings(Engine&) {}
  Settings() = default;

  // Merges a JSON object over what is there (objects merge key by key; other values replace).
  void merge(const nlohmann::json& values);
  // Reads and merges a file; false and a message naming the file and the fault when it is bad.
  bool merge_file(const std::string& path, std::string& error);

  std::string get_string(const std::string& key, const std::string& fallback = "") const;
  int get_int(const std::string& key, int fallback = 0) const;
  double get_double(const std::string& key, double fallback = 0) const;
  bool get_bool(const std::string& key, bool fallback = false) const;
  const nlohmann::json* get(const std::string& key) const;  // nullptr when absent
  void set(const std::string& key, nlohmann::json value);
  const nlohmann::json& all() const { return values_; }

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace platform
