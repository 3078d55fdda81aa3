// AdMob stand-in: records every call, keeps the shown banners, and raises events on request.
#include "platform/standins/admob.h"

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"

namespace platform {

// Keeps banners by instance name and handlers by stream, and writes the calls that change or show
// something to the engine's event log. Nothing here raises an ad event by itself: the "admob"
// script command calls raise(), which runs the handlers added to that stream. Game code reaches
// the object through instance() and the command through its engine's service, so both work on the
// same banners and handlers when that engine is the current one.
const char* ad_position_name(AdPosition p) {
  switch (p) {
    case AdPosition::TopLeft:
      return "top left";
    case AdPosition::TopCenter:
      return "top center";
    case AdPosition::TopRight:
      return "top right";
    case AdPosition::MiddleLeft:
      return "middle left";
    case AdPosition::MiddleCenter:
      return "middle center";
    case AdPosition::MiddleRight:
      return "middle right";
    case AdPosition::BottomLeft:
      return "bottom left";
    case AdPosition::BottomCenter:
      return "bottom center";
    case AdPosition::BottomRight:
      return "bottom right";
  }
  return "?";
}

const char* ad_stream_name(AdStream s) {
  switch (s) {
    case AdStream::Banner:
      return "banner";
    case AdStream::Interstitial:
      return "interstitial";
    case AdStream::RewardedVideo:
      return "rewarded";
    case AdStream::NativeBanner:
      return "native";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "?";
}

AdMob::AdMob(Engine& engine) : engine_(engine) {}

AdMob& AdMob::instance() {
  return Engine::current().service<AdMob>();
}

// Sets a flag that no other method here checks, so banners and handlers work before it too. Of the
// properties, only the two recorded below have an effect.
void AdMob::initialize(const AdProperties& p) {
  initialized_ = true;
  engine_.events().record("admob", {{"op", "initialize"},
                                    {"is_testing", p.is_testing},
                                    {"is_for_child_directed_treatment", p.is_for_child_directed_treatment}});
}

void AdMob::add_handler(AdStream stream, Handler handler) {
  // Creates the stream's list on first use. The count recorded below includes the new handler, so
  // the first one logs 1.
  handlers_[stream].push_back(std::move(handler));
  engine_.events().record(
      "admob", {{"op", "add_handler"}, {"stream", ad_stream_name(stream)}, {"handlers", handlers_[stream].size()}});
}

size_t AdMob::handler_count(AdStream stream) const {
  auto it = handlers_.find(stream);
  return it == handlers_.end() ? 0 : it->second.size();
}

void AdMob::show_banner_relative(const std::string& unit_id, int width, int height, AdPosition position, int margin_y,
                                 const std::string& instance_name) {
  // The instance name is the key: showing a second banner under the same name replaces the first,
  // whatever its unit or position.
  banners_[instance_name] = AdBanner{unit_id, width, height, position, margin_y};
  engine_.events().record("admob", {{"op", "show_banner"},
                                    {"unit_id", unit_id},
                                    {"width", width},
                                    {"height", height},
                                    {"position", ad_position_name(position)},
                                    {"margin_y", margin_y},
                                    {"instance", instance_name}});
}

void AdMob::remove_banner(const std::string& instance_name) {
  // erase() gives 0 for an unknown name, so removing a banner that is not up changes nothing and
  // is logged with was_shown false.
  bool had = banners_.erase(instance_name) != 0;
  engine_.events().record("admob", {{"op", "remove_banner"}, {"instance", instance_name}, {"was_shown", had}});
}

void AdMob::show_interstitial() {
  engine_.events().record("admob", {{"op", "show_interstitial"}});
}

void AdMob::raise(AdStream stream, const std::string& event_name, const std::string& message) {
  // Recorded before the handlers run, so whatever they record themselves follows its cause in the
  // log.
  engine_.events().record("admob event",
                          {{"stream", ad_stream_name(stream)}, {"event", event_name}, {"message", message}});
  // A copy: a handler may register further handlers, which must wait for the next event.
  std::vector<Handler> handlers = handlers_[stream];
  // Looping over the member itself would also be undefined once a handler's push_back made the
  // vector reallocate.
  for (const Handler& h : handlers) h(event_name, message);
}

namespace {

[[maybe_unused]] const bool registered =
    register_script_command("admob", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      static const std::map<std::string, AdStream> streams = {{"banner", AdStream::Banner},
                                                              {"interstitial", AdStream::Interstitial},
                                                              {"rewarded", AdStream::RewardedVideo},
                                                              {"native", AdStream::NativeBanner}};
      // `admob expect-banner NAME true|false` checks whether a banner is up under that instance name.
      if (args.size() == 3 && args[0] == "expect-banner") {
        bool up = e.service<AdMob>().has_banner(args[1]);
        // The second test rejects other words: "yes" with no banner up passes the first (false ==
        // false) but still fails here.
        if ((args[2] == "true") == up && (args[2] == "true" || args[2] == "false")) return true;
        error = "banner \"" + args[1] + "\" is " + (up ? "shown" : "not shown");
        return false;
      }
      // With no arguments args[0] must not be read, so the lookup is skipped and the usage error
      // follows. An expect-banner with the wrong number of arguments ends there too, since it
      // names no stream.
      auto it = args.empty() ? streams.end() : streams.find(args[0]);
      if (it == streams.end() || args.size() < 2 || args.size() > 3) {
        error = "usage: admob banner|interstitial|rewarded|native EVENT [\"MESSAGE\"]";
        return false;
      }
      e.service<AdMob>().raise(it->second, args[1], args.size() == 3 ? args[2] : std::string());
      return true;
    });

}  // namespace
}  // namespace platform
