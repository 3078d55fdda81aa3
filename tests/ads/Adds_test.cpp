// The ad bootstrap's launch values for the switch combinations, and the reminder notification.
#include "ads/Adds.h"

#include <gtest/gtest.h>

#include <string>

#include "AdsFixture.h"
#include "ads/TestNotifications.h"
#include "platform/standins/local_notifications.h"

namespace {

// Loads a one-object scene carrying the bootstrap component and checks the keys it leaves in the
// store, then follows the reminder from losing focus to the toast. AddsLaunch covers the switch
// combinations, AddsBoot covers settings that override the scene and survival across scene loads,
// and Reminder works on the notification template alone. Reminder tests move the notification
// service's own clock with advance() and then call poll(), which brings up what has fallen due, so
// no test waits in real time.
struct LaunchCase {
  const char* name;
  bool smart, top, family, amazon;
  int banner, disapleit, is_family, amazon_ads;
};

class AddsLaunch : public AdsTest, public ::testing::WithParamInterface<LaunchCase> {};

std::string AddsScene(const LaunchCase& c) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  return std::string(R"({"objects": [{"name": "AdsBoot", "components": [{"type": "Adds", "SmartBanner": )") +
         flag(c.smart) + R"(, "TopBanner": )" + flag(c.top) + R"(, "IsFamily": )" + flag(c.family) +
         R"(, "IsAmazon": )" + flag(c.amazon) + "}]}]}";
}

// LoadScene steps no frame, so the bootstrap must have written its keys by the time the load
// returns. The stale 7 differs from every expected value, which makes a key that was not rewritten
// stand out.
TEST_P(AddsLaunch, WritesTheLaunchValues) {
  const LaunchCase& c = GetParam();
  // What an earlier run left behind: every launch value is rewritten, "POP" and "MGRU" are not.
  for (const char* key : {"banner", "Hbanner", "2ads", "refresh", "disapleit", "IsFamily", "AmazonAds"})
    store().set_int(key, 7);
  store().set_int("Show_Ads", 0);
  store().set_int("POP", 1);
  LoadScene(AddsScene(c));
  EXPECT_EQ(store().get_int("banner"), c.banner);
  EXPECT_EQ(store().get_int("disapleit"), c.disapleit);
  EXPECT_EQ(store().get_int("IsFamily"), c.is_family);
  EXPECT_EQ(store().get_int("AmazonAds"), c.amazon_ads);
  for (const char* key : {"Hbanner", "2ads", "refresh"}) EXPECT_EQ(store().get_int(key), 0) << key;
  EXPECT_EQ(store().get_int("Show_Ads"), 1);
  EXPECT_EQ(store().get_int("POP"), 1);
}

// "disapleit" follows the banner style: 0 with no banner, 1 with either style. With both banner
// switches on, smart wins and "banner" is 1, not 2. With family and Amazon both on, "IsFamily"
// ends at 0 and "AmazonAds" at 1.
INSTANTIATE_TEST_SUITE_P(Adds, AddsLaunch,
                         ::testing::Values(
                             // name, smart, top, family, amazon | banner, disapleit, IsFamily, AmazonAds
                             LaunchCase{"NoBanner", false, false, false, false, 0, 0, 0, 0},
                             LaunchCase{"Smart", true, false, false, false, 1, 1, 0, 0},
                             LaunchCase{"Top", false, true, false, false, 2, 1, 0, 0},
                             LaunchCase{"SmartWinsOverTop", true, true, false, false, 1, 1, 0, 0},
                             LaunchCase{"Family", false, false, true, false, 0, 0, 1, 0},
                             LaunchCase{"Amazon", false, true, false, true, 2, 1, 0, 1},
                             LaunchCase{"AmazonForcesFamilyOff", false, false, true, true, 0, 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class AddsBoot : public AdsTest {};

// A build's settings file gives the switches; the scene's values only fill what it leaves out.
TEST_F(AddsBoot, BuildSettingsOverrideTheScenesSwitches) {
  std::string error;
  auto& s = engine.service<platform::Settings>();
  ASSERT_TRUE(s.merge_file(engine.asset_path("config/amazon.json"), error)) << error;
  // The scene asks for a smart banner, family mode and no Amazon, which alone would give banner 1,
  // IsFamily 1 and AmazonAds 0. Each check below expects a different value, so each proves that
  // the settings file won. The trailing zeros are unused expectations.
  LoadScene(AddsScene({"", true, false, true, false, 0, 0, 0, 0}));
  EXPECT_EQ(store().get_int("AmazonAds"), 1);
  EXPECT_EQ(store().get_int("IsFamily"), 0);
  EXPECT_EQ(store().get_int("banner"), 2);
}

TEST_F(AddsBoot, BootstrapSurvivesAndCreatesTheReminderObject) {
  LoadScene(AddsScene({"", false, true, false, false, 0, 0, 0, 0}));
  Frames(1);
  EXPECT_EQ(engine.input().sleep_timeout, -1);
  ASSERT_NE(engine.find("Notification(Clone)"), nullptr);
  // Replacing the scene would normally take its objects along; both must still be found
  // afterwards.
  LoadScene(R"({"objects": []})", "Next");
  Frames(1);
  EXPECT_NE(engine.find("AdsBoot"), nullptr);
  EXPECT_NE(engine.find("Notification(Clone)"), nullptr);
}

class Reminder : public AdsTest {
 protected:
  platform::LocalNotifications& notifications() { return engine.service<platform::LocalNotifications>(); }
  // Returns null when the template cannot be created or lacks the component, so callers assert on
  // the result before using it. The app name is set first because it becomes the reminder's title.
  TestNotifications* Start() {
    engine.service<platform::Settings>().set("addids.AppName", "Workshop");
    platform::SceneObject* o = engine.instantiate("Notification");
    Frames(1);
    return o ? o->get_component<TestNotifications>() : nullptr;
  }
};

TEST_F(Reminder, FocusLossSchedulesThreeHoursAheadAndReturnCancels) {
  TestNotifications* t = Start();
  ASSERT_NE(t, nullptr);
  const double now = notifications().now();
  engine.set_application_focus(false);
  ASSERT_EQ(notifications().pending().size(), 1u);
  const platform::LocalNotification& n = notifications().pending()[0];
  EXPECT_EQ(n.title, "Workshop");
  // The cast turns a negative index into a huge one, and at() then throws instead of reading
  // outside the list.
  EXPECT_EQ(n.text, t->messeges.at(static_cast<size_t>(t->index)));
  EXPECT_EQ(n.text, t->messege);
  EXPECT_NEAR(n.due - now, 3 * 3600.0, 5.0);
  EXPECT_EQ(n.custom_data, "torvane-reminder");

  engine.set_application_focus(true);
  EXPECT_TRUE(notifications().pending().empty());
  // Had the player stayed away, the reminder would have come up after three hours.
  engine.set_application_focus(false);
  // The two steps bracket the due time: 10800 - 60 = 10740 seconds is too early, and 120 more
  // gives 10860, a minute past it. That margin is wider than the 5 seconds of tolerance allowed
  // above.
  notifications().advance(3 * 3600.0 - 60);
  notifications().poll();
  EXPECT_TRUE(notifications().toasts().empty());
  notifications().advance(120);
  notifications().poll();
  ASSERT_EQ(notifications().toasts().size(), 1u);
  EXPECT_EQ(notifications().toasts()[0].title, "Workshop");
}

TEST_F(Reminder, NoTextsNoReminder) {
  TestNotifications* t = Start();
  ASSERT_NE(t, nullptr);
  t->messeges.clear();
  engine.set_application_focus(false);
  EXPECT_TRUE(notifications().pending().empty());
}

TEST_F(Reminder, PendingReminderOutlivesTheProcess) {
  ASSERT_NE(Start(), nullptr);
  engine.set_application_focus(false);
  ASSERT_EQ(notifications().pending().size(), 1u);
  // A second service on the same data folder is what the next process sees.
  platform::LocalNotifications next(engine);
  ASSERT_EQ(next.pending().size(), 1u);
  EXPECT_EQ(next.pending()[0].text, notifications().pending()[0].text);
  // One that fell due while the game was closed comes up when the service starts.
  next.advance(4 * 3600.0);
  next.poll();
  EXPECT_EQ(next.toasts().size(), 1u);
  // A third service reads the stored list again, which shows that a reminder is also removed from
  // disk once it has come up and will not repeat at the next start.
  platform::LocalNotifications after(engine);
  EXPECT_TRUE(after.pending().empty());
}

TEST_F(Reminder, OpenedFromANotificationShowsItsData) {
  // Must be set before Start(), since the object has run its first frame by the time that returns.
  engine.service<platform::Settings>().set("notifications.opened_with", "from-reminder");
  TestNotifications* t = Start();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->openText);
  EXPECT_EQ(t->openText->text(), "from-reminder");
}

}  // namespace
