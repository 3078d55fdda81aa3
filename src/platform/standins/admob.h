// Stand-in for the AdMob plugin: banners by instance name, the loaded interstitial, four event streams.
//
// Handlers are added to a stream and never removed: n registrations mean n handlings of every
// event raised on it. Script: `admob STREAM EVENT ["MESSAGE"]` raises an event, where STREAM is
// banner, interstitial, rewarded or native (for example `admob banner onAdFailedToLoad "no fill"`);
// `admob expect-banner NAME true|false` checks the banners shown.
// No settings.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Engine;

// The plugin's ad properties; the game uses the defaults.
struct AdProperties {
  bool is_testing = false;
  bool is_for_child_directed_treatment = false;
  bool is_appmuted = false;
  float app_volume = 1.0f;
};

enum class AdPosition {
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};
const char* ad_position_name(AdPosition p);

enum class AdStream { Banner, Interstitial, RewardedVideo, NativeBanner };
const char* ad_stream_name(AdStream s);

struct AdBanner {
  std::string unit_id;
  int width = 0;  // pixels
  int height = 0;
  AdPosition position = AdPosition::BottomCenter;
  int margin_y = 0;  // pixels
};

class AdMob {
 public:
  // A handler gets the event name ("onAdLoaded", "onAdFailedToLoad", ...) and its message.
  using Handler = std::function<void(const std::string& event_name, const std::string& message)>;

  explicit AdMob(Engine& engine);
  // The plugin's shared instance: the live engine's one.
  static AdMob& instance();

  void initialize(const AdProperties& properties);
  bool is_initialized() const { return initialized_; }
  void add_handler(AdStream stream, Handler handler);
  size_t handler_count(AdStream stream) const;

  void show_banner_relative(const std::string& unit_id, int width, int height, AdPosition position, int margin_y,
                            const std::string& instance_name);
  void remove_banner(const std::string& instance_name);
  void show_interstitial();

  // What the plugin would report: runs every handler of the stream, oldest first.
  void raise(AdStream stream, const std::string& event_name, const std::string& message);

  const std::map<std::string, AdBanner>& banners() const { return banners_; }
  bool has_banner(const std::string& instance_name) const { return banners_.count(instance_name) != 0; }

 private:
  Engine& engine_;
  bool initialized_ = false;
  std::map<AdStream, std::vector<Handler>> handlers_;
  std::map<std::string, AdBanner> banners_;
};

}  // namespace platform
