// Reminder notification: one reminder three hours after each loss of focus, dropped on return.
//
// The custom data attached to reminders is the setting "notifications.reminder_data".
#include "ads/TestNotifications.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/standins/local_notifications.h"
#include "shared/AddIds.h"

// The object survives scene changes, so one instance handles every focus change. Losing focus
// draws a random text and schedules it with the configured data; regaining focus initializes the
// notifications again.
void TestNotifications::reflect(platform::TypeBuilder<TestNotifications>& t) {
  t.field("openText", &TestNotifications::openText);
  t.field("messeges", &TestNotifications::messeges);
  t.field("messege", &TestNotifications::messege);
  t.field("index", &TestNotifications::index);
}
TORVANE_REGISTER(TestNotifications)

void TestNotifications::start() {
  engine().dont_destroy_on_load(object());
  auto& notifications = engine().service<platform::LocalNotifications>();
  notifications.initialize(true);
  std::string opened_with = notifications.opened_with_data();
  if (openText) openText->set_text(opened_with);
}

void TestNotifications::on_application_focus(bool focused) {
  auto& notifications = engine().service<platform::LocalNotifications>();
  if (focused) {
    // This is the one call made on return, so dropping the waiting reminder depends on it.
    notifications.initialize(true);
    return;
  }
  // This comes before the draw because an empty list has no valid index.
  if (messeges.empty()) {
    engine().log().error("TestNotifications: " + object()->path() + " has no reminder texts; no reminder scheduled");
    return;
  }
  // The result is used as an index unchecked, so the upper bound has to be exclusive: with 4 texts
  // the draw must give 0 to 3.
  index = engine().device().random_range(0, static_cast<int>(messeges.size()));
  messege = messeges[static_cast<size_t>(index)];
  std::string data = engine().service<platform::Settings>().get_string("notifications.reminder_data");
  // The delay is given as 0 hours, 180 minutes and 0 seconds, which makes the three hours.
  notifications.schedule(AddIds::AppName(), messege, 0, 180, 0, "", "", data);
}
