// The banner holder (layout, one at a time, refresh cycle), in-house slots and images, the
// native-ad panel and the test panels.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "ads/BigImageController.h"
#include "platform/ui/ui.h"

namespace {

// Each test starts in an empty scene and builds what it needs, either by instantiating the holder
// or by loading a small scene written inline. Stored values and settings are written before that
// step, so the components already find them when they start.
class InHouse : public AdsTest {
 protected:
  void SetUp() override { LoadScene(R"({"objects": []})"); }
  std::vector<std::string> ChildNames(platform::SceneObject* o) {
    std::vector<std::string> out;
    // The cross-promotion panel rides along after the layout's children and is not part of it.
    for (platform::SceneObject* c : o->children())
      if (c->name() != "Promo") out.push_back(c->name());
    return out;
  }
  // Counts the roots by name instead of using find, which returns one object and would hide a
  // duplicate holder.
  size_t Holders() {
    size_t n = 0;
    for (platform::SceneObject* r : engine.roots()) n += r->name() == "Ban(Clone)";
    return n;
  }
};

struct LayoutCase {
  int banner;
  const char* device;
  // Expected names in order, after the holder has dropped the views its banner style does not use
  // and without the "Promo" child.
  std::vector<std::string> children;
  float height;  // local scale of the kept first child, 0 when it is not rescaled
};

class HolderLayout : public InHouse, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HolderLayout, FirstFrameKeepsTheViewOfTheBannerStyle) {
  const LayoutCase& c = GetParam();
  engine.service<platform::Settings>().set("device.type", c.device);
  store().set_int("banner", c.banner);
  platform::SceneObject* holder = engine.instantiate("Ban");
  Frames(2);
  EXPECT_EQ(ChildNames(holder), c.children);
  platform::Vec3 s = holder->child(0)->local_scale();
  if (c.height > 0) {
    EXPECT_FLOAT_EQ(s.x, 2.3f);
    EXPECT_FLOAT_EQ(s.y, c.height);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
  } else {
    EXPECT_FLOAT_EQ(s.y, 1.0f);
  }
  // Expected in every case, whether or not the first child was rescaled.
  EXPECT_EQ(store().get_int("update"), 1);
}

INSTANTIATE_TEST_SUITE_P(InHouse, HolderLayout,
                         ::testing::Values(LayoutCase{0, "phone", {"SmartBanner", "NoBannerView"}, 0.45f},
                                           LayoutCase{1, "phone", {"SmartBanner", "NoBannerView"}, 0.45f},
                                           LayoutCase{1, "tablet", {"SmartBanner", "NoBannerView"}, 0.75f},
                                           LayoutCase{1, "other", {"SmartBanner", "NoBannerView"}, 0.45f},
                                           LayoutCase{2, "phone", {"TopBanner", "NoBannerView"}, 0},
                                           LayoutCase{2, "tablet", {"TopBanner", "NoBannerView"}, 0}));

TEST_F(InHouse, DeviceTypeFromScreenSizeAndDensity) {
  auto& settings = engine.service<platform::Settings>();
  settings.set("device.dpi", 160);  // 1280 x 720 at 160 dpi: a 9-inch screen
  store().set_int("banner", 1);
  platform::SceneObject* holder = engine.instantiate("Ban");
  Frames(2);
  EXPECT_FLOAT_EQ(holder->child(0)->local_scale().y, 0.75f);
}

TEST_F(InHouse, OneHolderAtATimeAcrossSceneLoads) {
  store().set_int("banner", 0);
  platform::SceneObject* first = engine.instantiate("Ban");
  Frames(2);
  // Kept as a value to compare later. A count of one would also hold if each new holder replaced
  // the old one; the id shows that the first survives the scene load and the newcomer goes.
  const uint64_t id = first->id();
  for (int i = 0; i < 2; ++i) {
    LoadScene(R"({"objects": []})", "Menu" + std::to_string(i));
    engine.instantiate("Ban");  // what the main menu does each time it opens
    Frames(2);
    ASSERT_EQ(Holders(), 1u);
    EXPECT_EQ(engine.find("Ban(Clone)")->id(), id);
    // Its layout is not run again: the no-banner view is still there.
    EXPECT_EQ(ChildNames(first), (std::vector<std::string>{"SmartBanner", "NoBannerView"}));
  }
  // Once the first holder is gone, a new one must not be taken for a duplicate. The frame in
  // between lets the destruction finish before the next holder starts.
  engine.destroy(first);
  Frames(1);
  engine.instantiate("Ban");
  Frames(2);
  EXPECT_EQ(Holders(), 1u);  // the next holder takes over
}

// The image rotates only when POP is 1 and the banner style is not 0; the cases switch off one
// condition at a time.
struct CycleCase {
  int pop, banner;
  bool rotates;
};

class RefreshCycle : public InHouse, public ::testing::WithParamInterface<CycleCase> {};

// Sampled just inside each step: the image is hidden from 2 to 5 seconds after each refresh,
// and refreshes come every 35 seconds, the first 35 seconds after the holder started.
TEST_P(RefreshCycle, HidesThePromotedImageOnA35SecondPeriod) {
  store().set_int("POP", GetParam().pop);
  store().set_int("banner", GetParam().banner);
  engine.instantiate("GP AppItem");
  auto* image = engine.find("GP AppItem(Clone)/IconFrame/Icon")->get_component<platform::Image>();
  engine.instantiate("Ban");
  Frames(1);
  // All sample times count from here, one frame after the holder was made.
  const double t0 = engine.time();
  struct Sample {
    double at;
    bool enabled;
  };
  // Refreshes fall at 35, 70 and 105 seconds, so the image is hidden during 37-40, 72-75 and
  // 107-110. For the first one, 36.5 is still visible, 37.5 and 39.5 are hidden, and 40.5 is
  // visible again.
  for (Sample s : {Sample{36.5, true},
                   {37.5, false},
                   {39.5, false},
                   {40.5, true},
                   {71.5, true},
                   {72.5, false},
                   {75.5, true},
                   {107.5, false}}) {
    // Advances by what is left until the sample, measured from t0, so frame rounding does not add
    // up over the run. Samples must therefore stay in ascending order.
    Seconds(t0 + s.at - engine.time());
    EXPECT_EQ(image->enabled(), GetParam().rotates ? s.enabled : true) << "at " << s.at;
  }
}

INSTANTIATE_TEST_SUITE_P(InHouse, RefreshCycle,
                         ::testing::Values(CycleCase{1, 2, true}, CycleCase{1, 1, true}, CycleCase{0, 2, false},
                                           CycleCase{1, 0, false}));

// With family mode off, the third child appears under the object named "1" but not under "Other",
// though both carry the same component. With it on, both objects are removed whatever their name.
TEST_F(InHouse, SlotsShowTheirThirdChildByNameAndLeaveInFamilyMode) {
  for (int family : {0, 1}) {
    store().set_int("IsFamily", family);
    LoadScene(R"({"objects": [
      {"name": "1", "components": [{"type": "DOYU1"}], "children": [{"name": "a"}, {"name": "b"}, {"name": "x", "active": false}]},
      {"name": "Other", "components": [{"type": "DOYU1"}], "children": [{"name": "a"}, {"name": "b"}, {"name": "y", "active": false}]}]})");
    Frames(2);
    if (family) {
      EXPECT_EQ(engine.find_any("1"), nullptr);
      EXPECT_EQ(engine.find_any("Other"), nullptr);
    } else {
      EXPECT_TRUE(Active("1/x"));
      EXPECT_FALSE(Active("Other/y"));
    }
  }
}

// The extra views come with a draw of 1 only, and stay once shown.
TEST_F(InHouse, BigImageShowsTheExtraViewsOnADrawOfOneAndKeepsThem) {
  LoadScene(R"({"objects": [
    {"name": "IH_Complete", "children": [{"name": "p"}, {"name": "inhouse", "active": false}, {"name": "t"}, {"name": "extra", "active": false}]},
    {"name": "Image", "active": false, "components": [{"type": "BigImageController"}]}]})");
  auto* big = engine.find_any("Image")->get_component<BigImageController>();
  bool shown = false;
  // Each opening may draw again, so the loop reopens the image until a 1 comes up, and the limit
  // of 60 keeps it finite. No frame runs between activation and the checks: the draw and the views
  // must be settled as soon as the object becomes active.
  for (int i = 0; i < 60 && !shown; ++i) {
    engine.find_any("Image")->set_active(true);
    shown = Active("IH_Complete/inhouse");
    EXPECT_EQ(shown, big->mine == 1);
    EXPECT_EQ(Active("IH_Complete/extra"), shown);
    engine.find_any("Image")->set_active(false);
  }
  ASSERT_TRUE(shown) << "no draw of 1 in 60 openings";
  // After a draw of 1, further openings must leave the value at 1.
  for (int i = 0; i < 5; ++i) {
    engine.find_any("Image")->set_active(true);
    EXPECT_EQ(big->mine, 1);
    engine.find_any("Image")->set_active(false);
  }
}

struct NativeCase {
  const char* name;
  int family, banner;
  std::vector<std::string> slots;  // children of "2" shown with the panel
  bool admob_banner;
};

class NativePanel : public InHouse, public ::testing::WithParamInterface<NativeCase> {};

// An interstitial is loaded and ads are switched on beforehand, so an empty list on entry means
// none was asked for, not that none was available. Activating the panel is entering it and
// deactivating it is leaving.
TEST_P(NativePanel, BringsItsAdsAndAsksForAnInterstitialWhenLeft) {
  const NativeCase& c = GetParam();
  store().set_int("IsFamily", c.family);
  store().set_int("banner", c.banner);
  store().set_int("POP", 1);
  store().set_int("Show_Ads", 1);
  mediation().set_interstitial_loaded(true);
  // The family case runs without a holder, so the holder checks below are skipped for it.
  platform::SceneObject* holder = c.family ? nullptr : engine.instantiate("Ban");
  Frames(2);
  LoadScene(R"({"objects": [
    {"name": "Panel", "active": false, "components": [{"type": "NativeAdsController"}]},
    {"name": "2", "children": [{"name": "a", "active": false}, {"name": "b", "active": false}, {"name": "c", "active": false}]}]})");
  engine.find_any("Panel")->set_active(true);
  std::vector<std::string> shown;
  for (const char* s : {"a", "b", "c"})
    if (Active(std::string("2/") + s)) shown.push_back(s);
  EXPECT_EQ(shown, c.slots);
  EXPECT_EQ(admob().has_banner("defaultBanner"), c.admob_banner);
  EXPECT_TRUE(AdsShown().empty());  // entering asks for an ad only in scene "NativeAdScene"
  // With banner style 0 the panel also shows the holder's second child, NoBannerView, and raises
  // the holder's canvas to order 2. Leaving must undo both, putting the order back to -10.
  if (holder && c.banner == 0) {
    EXPECT_TRUE(holder->child(1)->active_self());
    EXPECT_EQ(holder->get_component<platform::Canvas>()->sortingOrder, 2);
  }

  engine.find_any("Panel")->set_active(false);
  for (const char* s : {"a", "b", "c"}) EXPECT_FALSE(Active(std::string("2/") + s)) << s;
  EXPECT_FALSE(admob().has_banner("defaultBanner"));
  EXPECT_EQ(AdsShown(), std::vector<std::string>{"interstitial"});
  if (holder && c.banner == 0) {
    EXPECT_FALSE(holder->child(1)->active_self());
    EXPECT_EQ(holder->get_component<platform::Canvas>()->sortingOrder, -10);
  }
}

// Banner style 0 fills the first two slots and style 2 only the third. Family mode fills none and
// brings up the AdMob banner instead.
INSTANTIATE_TEST_SUITE_P(InHouse, NativePanel,
                         ::testing::Values(NativeCase{"NoBanner", 0, 0, {"a", "b"}, false},
                                           NativeCase{"Banner", 0, 2, {"c"}, false},
                                           NativeCase{"Family", 1, 0, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No frame is run before the check, so the request has to come during the scene load itself.
TEST_F(InHouse, NativeAdSceneAsksForAnInterstitialOnEntry) {
  store().set_int("Show_Ads", 1);
  mediation().set_interstitial_loaded(true);
  ASSERT_TRUE(engine.load_scene_now("NativeAdScene"));
  EXPECT_TRUE(engine.load_errors().empty());
  EXPECT_EQ(AdsShown(), std::vector<std::string>{"interstitial"});
  ASSERT_TRUE(engine.find("Canvas/NativeAdPanel/NextButton")->get_component<platform::Button>()->click());
  Frames(1);
  EXPECT_EQ(engine.active_scene().build_index, 2);
}

// The same scene file is loaded first under another name, so the scene's name is the only thing
// that can make the difference. Analytics is added before any load so that the screen report at
// the end is recorded.
TEST_F(InHouse, TestPanelsDrawOnlyInSceneTest) {
  AddAnalytics();
  std::string path = engine.asset_path("scenes/Test.json");
  ASSERT_TRUE(engine.load_scene_file(path, "Elsewhere"));
  Frames(1);
  // A reference, not a copy: the later counts read the buttons of the newest frame through it.
  auto& drawn = engine.gui().last_buttons();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Show_Game_Ads"), 0);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Show_Ads"), 1);  // the panels themselves still draw

  ASSERT_TRUE(engine.load_scene_now("Test"));
  Frames(1);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Show_Game_Ads"), 1);
  // A queued click takes effect only when the panel is next drawn, so frames must run before its
  // result is checked.
  engine.gui().queue_click("Show_Indie_Ads");
  Frames(2);
  EXPECT_TRUE(Active("AdsTest/IndieAds"));
  EXPECT_FALSE(Active("AdsTest/GameAds"));
  store().set_int("POP", 1);
  engine.gui().queue_click("Show_Banners");
  Frames(1);
  EXPECT_TRUE(admob().has_banner("defaultBanner"));
  engine.gui().queue_click("Load_FB_Native_Scene");
  Frames(2);
  EXPECT_EQ(engine.active_scene().name, "NativeAdScene");
  ASSERT_FALSE(Screens().empty());
  EXPECT_EQ(Screens().front(), "Test");  // reported from the scene that held the panel
}

}  // namespace
