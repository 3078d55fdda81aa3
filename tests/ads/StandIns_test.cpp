// The scenario commands of the ad stand-ins, and the popup stack they answer.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "platform/core/script_commands.h"
#include "platform/standins/local_notifications.h"
#include "platform/standins/native_popup.h"

namespace {

class StandIns : public AdsTest {
 protected:
  // The arguments are taken by value because the name is inserted in front of them. The error text
  // is copied out even on success, so a caller's string holds the result of the last command only.
  bool Run(const std::string& name, std::vector<std::string> args, std::string* error = nullptr) {
    args.insert(args.begin(), name);
    std::string e;
    bool ok = platform::run_script_command(engine, args, e);
    if (error) *error = e;
    return ok;
  }
};

TEST_F(StandIns, AdsCommandsSwitchWhatIsLoaded) {
  engine.service<platform::Settings>().set("ads.interstitial_loaded", false);
  EXPECT_FALSE(mediation().is_interstitial_loaded());  // the setting gives the start value
  EXPECT_TRUE(Run("ads", {"interstitial", "on"}));
  EXPECT_TRUE(mediation().is_interstitial_loaded());
  EXPECT_TRUE(Run("ads", {"rewarded", "off"}));
  EXPECT_FALSE(mediation().is_rewarded_loaded());
  // The shown ad stays up until the "close" command, which is what lets "expect interstitial" see
  // it.
  mediation().show_interstitial();
  EXPECT_TRUE(Run("ads", {"expect", "interstitial"}));
  EXPECT_TRUE(Run("ads", {"close"}));
  EXPECT_TRUE(Run("ads", {"expect", "none"}));
  mediation().show_rewarded();  // not loaded: nothing comes up
  std::string error;
  EXPECT_TRUE(Run("ads", {"expect", "none"}));
  // The four refused forms are a missing state, a state that is neither on nor off, an unknown
  // kind of ad and no arguments at all. The usage check after the loop sees the message of the
  // last one, the empty list.
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"interstitial"}, {"rewarded", "maybe"}, {"banner", "on"}, {}})
    EXPECT_FALSE(Run("ads", bad, &error));
  EXPECT_NE(error.find("usage"), std::string::npos);
}

TEST_F(StandIns, AdmobCommandRaisesOnTheNamedStream) {
  std::vector<std::string> heard;
  admob().add_handler(platform::AdStream::Banner,
                      [&](const std::string& n, const std::string& m) { heard.push_back("b:" + n + ":" + m); });
  admob().add_handler(platform::AdStream::NativeBanner,
                      [&](const std::string& n, const std::string&) { heard.push_back("n:" + n); });
  EXPECT_TRUE(Run("admob", {"banner", "onAdFailedToLoad", "no fill"}));
  EXPECT_TRUE(Run("admob", {"native", "onAdLoaded"}));
  // Nobody listens to the rewarded stream here: the command still succeeds, and the list below
  // must stay at two entries.
  EXPECT_TRUE(Run("admob", {"rewarded", "onRewarded", "1"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"b:onAdFailedToLoad:no fill", "n:onAdLoaded"}));
  EXPECT_FALSE(Run("admob", {"video", "onAdLoaded"}));
  admob().show_banner_relative("", 1, 1, platform::AdPosition::TopLeft, 0, "x");
  // The banner was just shown under the id "x", so "true" must pass and "false" must fail; the
  // pair proves that the command really compares.
  EXPECT_TRUE(Run("admob", {"expect-banner", "x", "true"}));
  EXPECT_FALSE(Run("admob", {"expect-banner", "x", "false"}));
}

TEST_F(StandIns, PopupAnswersGoToTheNewestPopupWithThatButton) {
  auto& popups = engine.service<platform::NativePopup>();
  std::vector<platform::PopupAnswer> rate, message;
  popups.add_complete_handler(platform::PopupKind::RateUs, [&](platform::PopupAnswer a) { rate.push_back(a); });
  popups.add_complete_handler(platform::PopupKind::Message, [&](platform::PopupAnswer a) { message.push_back(a); });
  popups.show_rate_us("R", "m", "Rate Now", "Later", "", "https://store.example/x");
  popups.show_message("M", "m", "Retry");
  EXPECT_TRUE(Run("popup", {"expect", "M"}));
  EXPECT_TRUE(Run("popup", {"answer", "Later"}));  // below the message, still answerable
  EXPECT_EQ(rate, std::vector<platform::PopupAnswer>{platform::PopupAnswer::REMIND});
  // "Rate Now" belonged to the popup that "Later" has just closed, so no open popup carries that
  // label any more.
  EXPECT_FALSE(Run("popup", {"answer", "Rate Now"}));
  EXPECT_TRUE(Run("popup", {"close"}));
  EXPECT_EQ(message, std::vector<platform::PopupAnswer>{platform::PopupAnswer::CLOSED});
  EXPECT_TRUE(Run("popup", {"expect", "none"}));
  EXPECT_FALSE(Run("popup", {"close"}));
  // The rate popup was given a store address, but neither a reminder nor a close may open it.
  EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(StandIns, NotificationCommandsMoveTimeOn) {
  auto& n = engine.service<platform::LocalNotifications>();
  // The delay is 180 minutes, which is 10800 seconds. Advancing 10799 leaves the notification one
  // second short, and 2 more reach 10801, so it is shown once and no longer pending.
  n.schedule("T", "text", 0, 180, 0, "", "", "d");
  EXPECT_TRUE(Run("notifications", {"expect-pending", "1"}));
  EXPECT_TRUE(Run("notifications", {"advance", "10799"}));
  EXPECT_TRUE(Run("notifications", {"expect-pending", "1"}));
  EXPECT_TRUE(Run("notifications", {"advance", "2"}));
  EXPECT_TRUE(Run("notifications", {"expect-pending", "0"}));
  EXPECT_EQ(engine.events().count("notification shown"), 1u);
  EXPECT_FALSE(Run("notifications", {"advance", "soon"}));
}

}  // namespace
