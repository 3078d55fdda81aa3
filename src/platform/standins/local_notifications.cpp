// Local-notification stand-in: a JSON file of pending reminders, shown when due.
#include "platform/standins/local_notifications.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/host_services.h"

namespace platform {
namespace {

// Holds reminders until their wall-clock due time, then hands each to a desktop notifier or keeps
// it as a toast. The constructor reads the settings, loads the saved list, hooks poll() into the
// engine's frames and polls once. schedule() and initialize() change pending_, and poll() moves
// due entries out of it to show(). The file is read only at construction and rewritten whole by
// save(), so a change to pending_ must be followed by save() to outlast the process.
constexpr size_t kMaxFileBytes = 1 << 20;  // a handful of reminders; anything larger is not ours

double wall_clock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

LocalNotifications::LocalNotifications(Engine& engine) : engine_(engine) {
  Settings& s = engine.service<Settings>();
  std::string file = s.get_string("notifications.file", "notifications.json");
  path_ = engine.device().data_path(file);
  program_ = s.get_string("notifications.desktop_program", "notify-send");
  launcher_ = make_program_launcher();
  opened_with_ = s.get_string("notifications.opened_with");
  // Needs path_, and must come before the first poll() below, which could otherwise miss reminders
  // already due.
  load();
  // Due reminders show while the game runs, whichever host drives the frames.
  engine.add_frame_callback([this, alive = alive_] {
    // The lambda holds its own share of the flag, so the flag can still be read after this object
    // is gone; it is tested before any member is touched.
    if (*alive) poll();
  });
  poll();  // reminders that fell due while the game was closed
}

LocalNotifications::~LocalNotifications() {
  *alive_ = false;
}

double LocalNotifications::now() const {
  // The offset is added to an injected clock as well, so advance() works with either source.
  return (clock_ ? clock_() : wall_clock()) + offset_;
}

void LocalNotifications::initialize(bool cancel_pending) {
  engine_.events().record(
      "local notifications",
      {{"op", "initialize"}, {"cancel_pending", cancel_pending}, {"cancelled", cancel_pending ? pending_.size() : 0}});
  if (cancel_pending && !pending_.empty()) {
    pending_.clear();
    save();
  }
}

void LocalNotifications::schedule(const std::string& title, const std::string& text, int hours, int minutes,
                                  int seconds, const std::string& small_icon, const std::string& large_icon,
                                  const std::string& custom_data) {
  // 1 hour, 30 minutes and 15 seconds give 3600 + 1800 + 15 = 5415. The double factors keep large
  // hour counts from overflowing int.
  double delay = hours * 3600.0 + minutes * 60.0 + seconds;
  LocalNotification n{title, text, small_icon, large_icon, custom_data, now() + delay};
  engine_.events().record(
      "local notifications",
      {{"op", "schedule"}, {"title", title}, {"text", text}, {"delay_seconds", delay}, {"custom_data", custom_data}});
  pending_.push_back(std::move(n));
  save();
}

std::string LocalNotifications::opened_with_data() const {
  engine_.events().record("local notifications", {{"op", "opened_with_data"}, {"answer", opened_with_}});
  return opened_with_;
}

void LocalNotifications::poll() {
  double t = now();
  std::vector<LocalNotification> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A due time equal to now counts as due. Entries leave in list order, not by due time: with t
    // = 200 and due times 100, 300, 150, the first and third are shown and 300 stays.
    if (it->due <= t) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (due.empty()) return;
  // Written before anything is shown, so a reminder already handed over is not read back at the
  // next start if the process ends midway.
  save();
  for (const auto& n : due) show(n);
}

void LocalNotifications::show(const LocalNotification& n) {
  bool desktop = spawn_desktop(n);
  if (!desktop) toasts_.push_back(n);
  engine_.events().record("notification shown",
                          {{"title", n.title}, {"text", n.text}, {"via", desktop ? "desktop" : "toast"}});
}

// The notifier gets title and text as two arguments of its own; no shell sees them.
bool LocalNotifications::spawn_desktop(const LocalNotification& n) {
  return !program_.empty() && launcher_->launch(program_, {n.title, n.text});
}

void LocalNotifications::load() {
  Device& d = engine_.device();
  if (path_.empty() || !d.file_exists(path_)) return;
  auto text = d.read_text_file(path_);
  if (!text || text->size() > kMaxFileBytes) {
    engine_.log().error("local notifications: " + path_ + ": unreadable or too large, pending reminders dropped");
    return;
  }
  // With exceptions turned off, bad JSON gives a discarded value, which is not an array and so
  // ends in the same error below.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_array()) {
    engine_.log().error("local notifications: " + path_ + ": not a JSON list, pending reminders dropped");
    return;
  }
  for (const auto& e : j) {
    if (!e.is_object() || !e.contains("due") || !e["due"].is_number()) continue;
    LocalNotification n;
    n.title = e.value("title", "");
    n.text = e.value("text", "");
    n.small_icon = e.value("small_icon", "");
    n.large_icon = e.value("large_icon", "");
    n.custom_data = e.value("custom_data", "");
    n.due = e["due"].get<double>();
    pending_.push_back(std::move(n));
  }
}

void LocalNotifications::save() {
  if (path_.empty()) return;
  // Starts as an explicit array so that an empty list is written as [], which load() accepts; a
  // default value would be written as null and rejected.
  nlohmann::json j = nlohmann::json::array();
  for (const auto& n : pending_)
    j.push_back({{"title", n.title},
                 {"text", n.text},
                 {"small_icon", n.small_icon},
                 {"large_icon", n.large_icon},
                 {"custom_data", n.custom_data},
                 {"due", n.due}});
  if (!engine_.device().write_text_file(path_, j.dump(1)))
    engine_.log().error("local notifications: " + path_ + ": cannot be written");
}

namespace {

[[maybe_unused]] const bool registered =
    register_script_command("notifications", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      LocalNotifications& n = e.service<LocalNotifications>();
      try {
        if (args.size() == 2 && args[0] == "advance") {
          n.advance(std::stod(args[1]));
          // Polls at once, so reminders that the jump makes due are shown before the command
          // returns.
          n.poll();
          return true;
        }
        if (args.size() == 1 && args[0] == "poll") {
          n.poll();
          return true;
        }
        if (args.size() == 2 && args[0] == "expect-pending") {
          size_t want = static_cast<size_t>(std::stoul(args[1]));
          if (n.pending().size() == want) return true;
          error = "expected " + args[1] + " pending notifications, there are " + std::to_string(n.pending().size());
          return false;
        }
      } catch (const std::exception&) {
        error = "not a number: " + args.back();
        return false;
      }
      error = "usage: notifications advance SECONDS, notifications poll, notifications expect-pending N";
      return false;
    });

}  // namespace
}  // namespace platform
