// Stand-in for the local-notification service: reminders scheduled for later, kept in the data folder.
//
// Due times are wall-clock seconds since the Unix epoch: a reminder is for the player's real time,
// possibly after this process has ended, so game time cannot carry it. Pending reminders are kept
// in the data folder ("notifications.file", default "notifications.json"); one that is due while
// the game runs is shown by poll(), which the hosts call once a frame, and one that fell due while
// the game was closed is shown when the service starts. Shown means a desktop notification through
// "notifications.desktop_program" (default "notify-send", started by the host's program launcher)
// where the host has it, else an in-game toast (toasts(), drawn by the desktop shell).
//
// Settings: "notifications.file", "notifications.desktop_program" ("" for toasts only),
// "notifications.opened_with" (the custom data of the notification that opened the app; a desktop
// launcher started from a notification passes it).
// Script: `notifications advance SECONDS` (moves this service's clock on), `notifications poll`,
// `notifications expect-pending N`.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Engine;
class ProgramLauncher;

struct LocalNotification {
  std::string title;
  std::string text;
  std::string small_icon;
  std::string large_icon;
  std::string custom_data;
  double due = 0;  // seconds since the Unix epoch
};

class LocalNotifications {
 public:
  using Clock = std::function<double()>;  // seconds since the Unix epoch

  explicit LocalNotifications(Engine& engine);
  ~LocalNotifications();
  LocalNotifications(const LocalNotifications&) = delete;
  LocalNotifications& operator=(const LocalNotifications&) = delete;

  // With cancel_pending, every reminder not yet shown is dropped.
  void initialize(bool cancel_pending);
  void schedule(const std::string& title, const std::string& text, int hours, int minutes, int seconds,
                const std::string& small_icon, const std::string& large_icon, const std::string& custom_data);
  // The custom data of the notification that opened the app, "" when it was opened normally.
  std::string opened_with_data() const;

  // Shows every reminder that is due.
  void poll();
  const std::vector<LocalNotification>& pending() const { return pending_; }
  const std::vector<LocalNotification>& toasts() const { return toasts_; }

  // Tests and scenarios move time on instead of waiting hours.
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  void advance(double seconds) { offset_ += seconds; }
  double now() const;

 private:
  void load();
  void save();
  void show(const LocalNotification& n);
  bool spawn_desktop(const LocalNotification& n);

  Engine& engine_;
  std::string path_;
  std::string program_;
  std::string opened_with_;
  Clock clock_;
  double offset_ = 0;
  std::vector<LocalNotification> pending_;
  std::vector<LocalNotification> toasts_;
  std::unique_ptr<ProgramLauncher> launcher_;  // the host's (platform/services/host_services.h)
  // Cleared on destruction, so the engine's frame callback never reaches a replaced service.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
