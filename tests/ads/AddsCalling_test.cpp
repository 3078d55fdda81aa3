// The ad facade: both fallback chains over every combination of loaded ads and the in-house ad,
// store links in both flavours, and the banner operations.
#include "ads/AddsCalling.h"

#include <gtest/gtest.h>

#include "AdsFixture.h"

namespace {

constexpr const char* kEmptyScene = R"({"objects": []})";
// Active() also answers false when nothing has this path, so a false result means "hidden" only in
// cases that created the Big object first.
constexpr const char* kPanel = "Big(Clone)/BigCanvas/BigAd/Panel";

struct ChainCase {
  const char* name;
  bool rewarded_op;  // Show_Rewarded_Ads instead of Show_Ads
  bool interstitial, rewarded, big;
  const char* shown;   // the network ad put up, "" for none
  bool panel;          // the in-house full-screen ad shown
  const char* screen;  // the screen reported, "" for none
};

class FacadeChain : public AdsTest, public ::testing::WithParamInterface<ChainCase> {
 protected:
  void SetUp() override {
    LoadScene(kEmptyScene);
    AddAnalytics();
    Frames(1);
  }
  void Arrange(const ChainCase& c) {
    mediation().set_interstitial_loaded(c.interstitial);
    mediation().set_rewarded_loaded(c.rewarded);
    if (c.big) {
      ASSERT_NE(engine.instantiate("Big"), nullptr);
    }
  }
  void Call(const ChainCase& c) {
    c.rewarded_op ? AddsCalling::Show_Rewarded_Ads() : AddsCalling::Show_Ads();
    Frames(1);
  }
};

// The failure screen tells that the requested kind was not loaded, even when a fallback then
// succeeds. Ads_RewardedFallback shows this: Show_Ads finds no interstitial, so "Ads_Failed" is
// reported, the rewarded ad goes up and the in-house panel stays hidden although it exists. With
// neither network ad loaded the panel opens, provided Big(Clone) is there.
TEST_P(FacadeChain, GooglePlayPrefersItsOwnAdThenTheOtherThenTheInHouseAd) {
  const ChainCase& c = GetParam();
  store().set_int("AmazonAds", 0);
  store().set_int("Show_Ads", 1);
  Arrange(c);
  Call(c);
  std::vector<std::string> shown = AdsShown();
  // An empty string in the table becomes an empty list. Comparing whole lists also catches a
  // second ad shown by the same call.
  EXPECT_EQ(shown, *c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
  if (c.big) {
    EXPECT_EQ(Active(kPanel), c.panel);
  }
  EXPECT_EQ(Screens(), *c.screen ? std::vector<std::string>{c.screen} : std::vector<std::string>{});
}

// Runs the same rows, including those with both network ads loaded. "Show_Ads" is 1 here, so the
// silence comes from the flavour and not from that key.
TEST_P(FacadeChain, AmazonShowsAndReportsNothing) {
  const ChainCase& c = GetParam();
  store().set_int("AmazonAds", 1);
  store().set_int("Show_Ads", 1);
  Arrange(c);
  Call(c);
  EXPECT_TRUE(AdsShown().empty());
  if (c.big) {
    EXPECT_FALSE(Active(kPanel));
  }
  EXPECT_TRUE(Screens().empty());
}

INSTANTIATE_TEST_SUITE_P(
    AddsCalling, FacadeChain,
    ::testing::Values(
        // name, rewarded op, interstitial, rewarded, Big(Clone) | shown, panel, screen
        ChainCase{"Ads_Interstitial", false, true, true, true, "interstitial", false, ""},
        ChainCase{"Ads_InterstitialOnly", false, true, false, false, "interstitial", false, ""},
        ChainCase{"Ads_RewardedFallback", false, false, true, true, "rewarded", false, "Ads_Failed"},
        ChainCase{"Ads_RewardedNoBig", false, false, true, false, "rewarded", false, "Ads_Failed"},
        ChainCase{"Ads_InHouse", false, false, false, true, "", true, "Ads_Failed"},
        ChainCase{"Ads_Nothing", false, false, false, false, "", false, "Ads_Failed"},
        ChainCase{"Rewarded_Rewarded", true, true, true, true, "rewarded", false, ""},
        ChainCase{"Rewarded_RewardedOnly", true, false, true, false, "rewarded", false, ""},
        ChainCase{"Rewarded_InterstitialFallback", true, true, false, true, "interstitial", false, "Rewarded_Failed"},
        ChainCase{"Rewarded_InterstitialNoBig", true, true, false, false, "interstitial", false, "Rewarded_Failed"},
        ChainCase{"Rewarded_InHouse", true, false, false, true, "", true, "Rewarded_Failed"},
        ChainCase{"Rewarded_Nothing", true, false, false, false, "", false, "Rewarded_Failed"}),
    [](const auto& info) { return std::string(info.param.name); });

class Facade : public AdsTest {
 protected:
  void SetUp() override {
    LoadScene(kEmptyScene);
    AddAnalytics();
    Frames(1);
  }
};

// "Show_Ads" gates interstitials only; the rewarded chain ignores it.
TEST_F(Facade, ShowAdsKeyOtherThanOneStopsOnlyTheInterstitialChain) {
  for (int value : {0, 2}) {
    store().set_int("Show_Ads", value);
    AddsCalling::Show_Ads();
    EXPECT_TRUE(AdsShown().empty()) << value;
  }
  AddsCalling::Show_Rewarded_Ads();
  // AdsShown() gathers events since the fixture was built, so this one-element list also confirms
  // that the two interstitial calls above added nothing.
  EXPECT_EQ(AdsShown(), std::vector<std::string>{"rewarded"});
}

struct LinkCase {
  int amazon;
  void (*op)();
  const char* url;
  std::vector<std::string> screens;
};

class FacadeLinks : public Facade, public ::testing::WithParamInterface<LinkCase> {};

// The Google Play rating link is the details page plus "?id=" and the app identifier, while the
// Amazon link is a prefix that takes the identifier directly. More_Games opens its configured
// address unchanged on Google Play and reports no screen; on Amazon it ends at the same page as
// Show_Rating and reports "RU" too.
TEST_P(FacadeLinks, OpensTheFlavoursPage) {
  auto& s = engine.service<platform::Settings>();
  s.set("app.identifier", "com.example.game");
  s.set("store.google_play_details", "https://play.example/details");
  s.set("store.amazon_app_link", "https://amazon.example/dl?p=");
  s.set("addids.MoreGamesURL", "https://play.example/developer?id=Maker");
  store().set_int("AmazonAds", GetParam().amazon);
  GetParam().op();
  Frames(1);
  EXPECT_EQ(OpenedUrls(), std::vector<std::string>{GetParam().url});
  EXPECT_EQ(Screens(), GetParam().screens);
}

INSTANTIATE_TEST_SUITE_P(
    AddsCalling, FacadeLinks,
    ::testing::Values(
        LinkCase{0, &AddsCalling::Show_Rating, "https://play.example/details?id=com.example.game", {"RU"}},
        LinkCase{1, &AddsCalling::Show_Rating, "https://amazon.example/dl?p=com.example.game", {"RU"}},
        LinkCase{0, &AddsCalling::More_Games, "https://play.example/developer?id=Maker", {}},
        LinkCase{1, &AddsCalling::More_Games, "https://amazon.example/dl?p=com.example.game", {"RU"}},
        LinkCase{0, &AddsCalling::Open_PrivacyPolicy, "", {}}, LinkCase{1, &AddsCalling::Open_PrivacyPolicy, "", {}}));

TEST_F(Facade, PanelBannerOnlyOnceTheMainMenuWasLeft) {
  AddsCalling::Pannels_Banner();
  EXPECT_FALSE(admob().has_banner("defaultBanner"));
  store().set_int("POP", 1);
  AddsCalling::Pannels_Banner();
  ASSERT_TRUE(admob().has_banner("defaultBanner"));
  const platform::AdBanner& b = admob().banners().at("defaultBanner");
  EXPECT_EQ(b.unit_id, "");
  EXPECT_EQ(b.width, 290);
  EXPECT_EQ(b.height, 240);
  EXPECT_EQ(b.position, platform::AdPosition::MiddleLeft);
  EXPECT_EQ(b.margin_y, 0);
}

TEST_F(Facade, TopBannerNeedsABannerStyle) {
  platform::SceneObject* holder = engine.instantiate("Ban");
  ASSERT_NE(holder, nullptr);
  store().set_int("banner", 0);
  // No frame is stepped in this test, so what the child shows comes from the call itself and not
  // from the holder's first-frame layout.
  AddsCalling::Top_Banner();
  EXPECT_FALSE(holder->child(0)->active_self());
  store().set_int("banner", 2);
  AddsCalling::Top_Banner();
  EXPECT_TRUE(holder->child(0)->active_self());
}

TEST_F(Facade, RemoveBannerKeepsBannersOffUntilTheNextLaunch) {
  for (int amazon : {0, 1}) {
    SCOPED_TRACE(amazon);
    platform::SceneObject* holder = engine.instantiate("Ban");
    store().set_int("AmazonAds", amazon);
    store().set_int("banner", 1);
    store().set_int("POP", 1);
    AddsCalling::Pannels_Banner();
    AddsCalling::Top_Banner();
    ASSERT_TRUE(holder->child(0)->active_self());

    AddsCalling::Remove_Banner();
    EXPECT_EQ(store().get_int("banner"), 0);
    EXPECT_FALSE(holder->child(0)->active_self());
    // Only the Amazon flavour takes the AdMob banner down.
    EXPECT_EQ(admob().has_banner("defaultBanner"), amazon == 0);
    AddsCalling::Top_Banner();
    EXPECT_FALSE(holder->child(0)->active_self());
    // The second round needs a clean start: a leftover holder could be the one the facade finds,
    // and in the Google Play round the AdMob banner is still up at this point.
    engine.destroy_immediate(holder);
    admob().remove_banner("defaultBanner");
  }
}

}  // namespace
