// Ad-mediation stand-in: answers from the settings, records every call, and keeps one ad view up.
#include "platform/standins/ad_mediation.h"

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/core/settings.h"

namespace platform {

AdMediation::AdMediation(Engine& engine)
    : engine_(engine),
      interstitial_loaded_(engine.service<Settings>().get_bool("ads.interstitial_loaded", true)),
      rewarded_loaded_(engine.service<Settings>().get_bool("ads.rewarded_loaded", true)) {}

bool AdMediation::is_interstitial_loaded() {
  engine_.events().record("ad mediation", {{"op", "is_interstitial_loaded"}, {"answer", interstitial_loaded_}});
  return interstitial_loaded_;
}

bool AdMediation::is_rewarded_loaded() {
  engine_.events().record("ad mediation", {{"op", "is_rewarded_loaded"}, {"answer", rewarded_loaded_}});
  return rewarded_loaded_;
}

void AdMediation::show_interstitial() {
  show("interstitial", interstitial_loaded_);
}
void AdMediation::show_rewarded() {
  show("rewarded", rewarded_loaded_);
}

// A real SDK ignores a show without a loaded ad; the call is still recorded so a test sees it.
void AdMediation::show(const char* kind, bool loaded) {
  engine_.events().record("ad mediation", {{"op", std::string("show_") + kind}, {"shown", loaded}});
  if (!loaded) {
    engine_.log().error(std::string("ad mediation: show_") + kind + " without a loaded ad");
    return;
  }
  showing_ = kind;
  engine_.events().record("ad shown", {{"network", "mediation"}, {"kind", kind}});
  // The ad's own screen takes over from the game's until it is closed, as on a phone.
  engine_.hold_game(this);
}

void AdMediation::set_interstitial_loaded(bool loaded) {
  interstitial_loaded_ = loaded;
  engine_.events().record("ad mediation", {{"op", "set_interstitial_loaded"}, {"loaded", loaded}});
}

void AdMediation::set_rewarded_loaded(bool loaded) {
  rewarded_loaded_ = loaded;
  engine_.events().record("ad mediation", {{"op", "set_rewarded_loaded"}, {"loaded", loaded}});
}

void AdMediation::close() {
  if (showing_.empty()) return;
  engine_.events().record("ad closed", {{"network", "mediation"}, {"kind", showing_}});
  showing_.clear();
  engine_.release_game(this);
}

namespace {

bool parse_on_off(const std::string& word, bool& out) {
  if (word == "on") return out = true, true;
  if (word == "off") return out = false, true;
  return false;
}

[[maybe_unused]] const bool registered =
    register_script_command("ads", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      AdMediation& ads = e.service<AdMediation>();
      if (args.size() == 1 && args[0] == "close") {
        ads.close();
        return true;
      }
      bool on = false;
      if (args.size() == 2 && parse_on_off(args[1], on)) {
        if (args[0] == "interstitial") return ads.set_interstitial_loaded(on), true;
        if (args[0] == "rewarded") return ads.set_rewarded_loaded(on), true;
      }
      // `ads expect interstitial|rewarded|none` checks which ad view is up.
      if (args.size() == 2 && args[0] == "expect") {
        std::string up = ads.is_showing() ? ads.showing() : "none";
        if (up == args[1]) return true;
        error = "expected ad view \"" + args[1] + "\", showing \"" + up + "\"";
        return false;
      }
      error = "usage: ads interstitial on|off, ads rewarded on|off, ads close, ads expect interstitial|rewarded|none";
      return false;
    });

}  // namespace
}  // namespace platform
