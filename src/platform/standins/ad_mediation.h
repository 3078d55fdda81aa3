// Stand-in for the ad-mediation SDK: interstitial and rewarded ads, loaded or not by configuration.
//
// Settings: "ads.interstitial_loaded", "ads.rewarded_loaded" (bools, default true).
// Script: `ads interstitial on|off`, `ads rewarded on|off`, `ads close`,
// `ads expect interstitial|rewarded|none` (which ad view is up).
// Showing an ad puts a full-screen ad view over the game until it is closed (the desktop shell
// draws it with a close control); the game is held meanwhile (Engine::hold_game), as a phone
// pauses an app under an ad. It rewards nothing by itself.
#pragma once
#include <string>

namespace platform {

class Engine;

class AdMediation {
 public:
  explicit AdMediation(Engine& engine);

  bool is_interstitial_loaded();
  bool is_rewarded_loaded();
  void show_interstitial();
  void show_rewarded();

  void set_interstitial_loaded(bool loaded);
  void set_rewarded_loaded(bool loaded);
  // "interstitial" or "rewarded" while an ad view is up, "" otherwise.
  const std::string& showing() const { return showing_; }
  bool is_showing() const { return !showing_.empty(); }
  // The ad view's close control.
  void close();

 private:
  void show(const char* kind, bool loaded);

  Engine& engine_;
  bool interstitial_loaded_;
  bool rewarded_loaded_;
  std::string showing_;
};

}  // namespace platform
