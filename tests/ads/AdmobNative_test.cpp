// AdMob events: handlers that stay registered, the interstitial shown on load, the Amazon
// banner fallback, and the log lines.
#include "ads/AdmobNative.h"

#include <gtest/gtest.h>

#include "AdsFixture.h"

namespace {

class Admob : public AdsTest {
 protected:
  void SetUp() override { LoadScene(R"({"objects": []})"); }
  void AddAdmob() {
    ASSERT_NE(engine.instantiate("Admob"), nullptr);
    Frames(1);
  }
  size_t LogLines(const std::string& text) {
    size_t n = 0;
    for (const auto& l : engine.log().lines()) n += l.text == text;
    return n;
  }
};

// Each copy registers its own handler, and destroying a copy does not unregister it. Two copies
// therefore answer one onAdLoaded with two show calls and two log lines, although only one copy is
// still alive.
TEST_F(Admob, EveryRegistrationHandlesEveryEventEvenAfterItsCopyIsGone) {
  AddAdmob();
  platform::SceneObject* second = engine.instantiate("Admob");
  Frames(1);
  EXPECT_EQ(admob().handler_count(platform::AdStream::Interstitial), 2u);
  engine.destroy(second);
  Frames(1);

  admob().raise(platform::AdStream::Interstitial, "onAdLoaded", "ready");
  EXPECT_EQ(AdmobCalls("show_interstitial"), 2u);
  EXPECT_EQ(LogLines("handler onAdmobEvent---onAdLoaded   ready"), 2u);
  admob().raise(platform::AdStream::Interstitial, "onAdClosed", "");
  // Still the total from the load event: closing an interstitial does not show another.
  EXPECT_EQ(AdmobCalls("show_interstitial"), 2u);
}

TEST_F(Admob, LogLinesOfTheOtherStreams) {
  AddAdmob();
  admob().raise(platform::AdStream::Banner, "onAdOpened", "m1");
  admob().raise(platform::AdStream::RewardedVideo, "onRewarded", "coins");
  admob().raise(platform::AdStream::NativeBanner, "onAdLoaded", "m3");
  EXPECT_EQ(LogLines("handler onAdmobBannerEvent---onAdOpened   m1"), 1u);
  EXPECT_EQ(LogLines("handler onRewardedVideoEvent---onRewarded  rewarded: coins"), 1u);
  EXPECT_EQ(LogLines("handler onAdmobNativeBannerEvent---onAdLoaded   m3"), 1u);
}

TEST_F(Admob, RewardedEventsGrantNothing) {
  AddAdmob();
  auto before = store().entries();
  admob().raise(platform::AdStream::RewardedVideo, "onRewarded", "100");
  admob().raise(platform::AdStream::RewardedVideo, "onAdClosed", "");
  EXPECT_EQ(store().entries(), before);
}

struct FallbackCase {
  int amazon, banner;
  bool holder;
  bool removed, shown;
};

class AdmobFallback : public Admob, public ::testing::WithParamInterface<FallbackCase> {};

// On Amazon with a banner style of 1 or 2, a failed load takes the AdMob banner down and shows the
// holder's first child. The removal does not depend on a holder being there, as the third row
// shows. With style 0, or on Google Play, both stay as they were. The banner is put up first so
// that its removal can be seen.
TEST_P(AdmobFallback, BannerFailureFallsBackToTheInHouseBannerOnlyOnAmazon) {
  const FallbackCase& c = GetParam();
  AddAdmob();
  platform::SceneObject* holder = c.holder ? engine.instantiate("Ban") : nullptr;
  store().set_int("AmazonAds", c.amazon);
  store().set_int("banner", c.banner);
  store().set_int("POP", 1);
  admob().show_banner_relative("", 290, 240, platform::AdPosition::MiddleLeft, 0, "defaultBanner");
  admob().raise(platform::AdStream::Banner, "onAdFailedToLoad", "no fill");
  EXPECT_EQ(admob().has_banner("defaultBanner"), !c.removed);
  if (holder) {
    EXPECT_EQ(holder->child(0)->active_self(), c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Admob, AdmobFallback,
                         ::testing::Values(FallbackCase{1, 2, true, true, true}, FallbackCase{1, 1, true, true, true},
                                           FallbackCase{1, 2, false, true, false},
                                           FallbackCase{1, 0, true, false, false},
                                           FallbackCase{0, 2, true, false, false}));

}  // namespace
