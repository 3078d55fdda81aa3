// The in-house full-screen ad on the game's own scenes: made by the main menu, shown on the
// screen after it, the fallback of every screen's ad calls, and closed by "CloseAd" or the back
// key. Also the surfaces that must draw nothing while they have nothing to show.
#include <gtest/gtest.h>

#include <algorithm>

#include "AdsFixture.h"
#include "ads/AdObjects.h"
#include "ads/AddsCalling.h"
#include "ads/HideBanner.h"
#include "ads/InHouseAdClose.h"
#include "crosspromo/MoreAppsHandler.h"
#include "frontend/LevelSelection.h"
#include "gameplay/GameManager.h"
#include "platform/ui/list_widget.h"
#include "platform/ui/ui.h"

namespace {

constexpr const char* kPanel = "Big(Clone)/BigCanvas/BigAd/Panel";
constexpr const char* kClose = "Big(Clone)/BigCanvas/BigAd/Panel/CloseAd";

class InHouseAd : public AdsTest {
 protected:
  // A launch of the given build with no network ad to fill anything, up to the main menu.
  void Launch(const std::string& build) {
    if (!build.empty()) {
      std::string error;
      ASSERT_TRUE(
          engine.service<platform::Settings>().merge_file(engine.asset_path("config/" + build + ".json"), error))
          << error;
    }
    mediation().set_interstitial_loaded(false);
    mediation().set_rewarded_loaded(false);
    Open("Splash");
    Open("Main Menu");
  }
  void Open(const std::string& scene) {
    ASSERT_TRUE(engine.load_scene_now(scene)) << scene;
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
    Frames(2);
  }
  platform::SceneObject* Panel() { return engine.find_any(kPanel); }
  bool PanelUp() { return Panel() && Panel()->active_in_hierarchy(); }
  size_t BigAds() {
    size_t n = 0;
    for (platform::SceneObject* r : engine.roots()) n += r->name() == "Big(Clone)";
    return n;
  }
  void PressBack() {
    engine.input().back_pressed = true;
    Frames(1);
  }
};

struct BuildCase {
  const char* name;
  const char* config;  // "" for the default settings alone
  bool in_house;
};

class NextScreen : public InHouseAd, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(NextScreen, LeavingTheMenuShowsTheAdAboveTheScreensOwnUi) {
  Launch(GetParam().config);
  EXPECT_FALSE(PanelUp());  // the menu itself is not covered
  Open("LevelSelection");
  if (!GetParam().in_house) {
    EXPECT_EQ(engine.find_any("Big(Clone)"), nullptr);
    return;
  }
  ASSERT_TRUE(PanelUp());
  const int own = engine.find_any("Big(Clone)/BigCanvas")->get_component<platform::Canvas>()->sortingOrder;
  // Above the screen and the banner holder; the reminder notification's line stays above it.
  for (platform::Canvas* c : engine.find_objects_of_type<platform::Canvas>()) {
    const std::string& name = c->object()->name();
    if (name != "BigCanvas" && name != "Notification(Clone)") {
      EXPECT_LT(c->sortingOrder, own) << c->object()->path();
    }
  }
  // Still up a few seconds later: only the player closes it.
  Seconds(5);
  EXPECT_TRUE(PanelUp());
}

INSTANTIATE_TEST_SUITE_P(InHouseAd, NextScreen,
                         ::testing::Values(BuildCase{"Default", "", true}, BuildCase{"GooglePlay", "googleplay", true},
                                           BuildCase{"Amazon", "amazon", true}, BuildCase{"Family", "family", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PosterCase {
  const char* name;
  const char* config;
  const char* store_page;
};

class Poster : public InHouseAd, public ::testing::WithParamInterface<PosterCase> {};

// The ad is never an empty panel: a picture of one of the maker's games, whose store page (of the
// build's own store) a tap on it opens.
TEST_P(Poster, ShowsAGameOfTheMakerAndATapOpensItsStorePage) {
  Launch(GetParam().config);
  Open("LevelSelection");
  ASSERT_TRUE(PanelUp());
  platform::SceneObject* poster = engine.find_any(std::string(kPanel) + "/IH_Complete/Poster");
  ASSERT_NE(poster, nullptr);
  const platform::Image* image = poster->get_component<platform::Image>();
  ASSERT_TRUE(image && image->sprite && image->sprite->image) << "the poster's picture did not load";
  EXPECT_GE(image->sprite->image->width, 512);
  ASSERT_TRUE(poster->get_component<platform::Button>()->click());
  ASSERT_FALSE(OpenedUrls().empty());
  EXPECT_EQ(OpenedUrls().back(), GetParam().store_page);
  EXPECT_TRUE(PanelUp()) << "opening the store page is not closing the ad";
}

INSTANTIATE_TEST_SUITE_P(
    InHouseAd, Poster,
    ::testing::Values(
        PosterCase{"Default", "", "https://play.google.com/store/apps/details?id=com.pelmora.tyretown"},
        PosterCase{"GooglePlay", "googleplay", "https://play.google.com/store/apps/details?id=com.pelmora.tyretown"},
        PosterCase{"Amazon", "amazon", "https://www.amazon.com/gp/mas/dl/android?p=com.pelmora.tyretown"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CloseCase {
  const char* name;
  const char* config;
  bool by_key;
};

class CloseControl : public InHouseAd, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseControl, ClosesOnlyThePanel) {
  Launch(GetParam().config);
  Open("LevelSelection");
  ASSERT_TRUE(PanelUp());
  const float scale = engine.time_scale();
  if (GetParam().by_key) {
    PressBack();
  } else {
    auto* button = engine.find_any(kClose)->get_component<platform::Button>();
    ASSERT_TRUE(button->click());
    Frames(1);
  }
  EXPECT_FALSE(PanelUp());
  EXPECT_NE(engine.find("Big(Clone)"), nullptr);  // ready for the next fallback
  EXPECT_EQ(engine.active_scene().name, "LevelSelection");
  EXPECT_EQ(engine.time_scale(), scale);
  // A second back press with the ad gone is the screen's again: the ad stays closed.
  PressBack();
  EXPECT_FALSE(PanelUp());
}

INSTANTIATE_TEST_SUITE_P(InHouseAd, CloseControl,
                         ::testing::Values(CloseCase{"DefaultButton", "", false}, CloseCase{"DefaultBackKey", "", true},
                                           CloseCase{"GooglePlayButton", "googleplay", false},
                                           CloseCase{"GooglePlayBackKey", "googleplay", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The X sits inside the screen and above the ad's picture on wide, narrow and tall screens.
TEST_F(InHouseAd, CloseButtonIsOnScreenAndOnTopAtAnySize) {
  Launch("");
  Open("LevelSelection");
  platform::SceneObject* close = engine.find_any(kClose);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close, Panel()->children().back()) << "drawn last, so nothing in the ad covers it";
  for (auto [w, h] : {std::pair{1280.f, 720.f}, {2400.f, 1080.f}, {1024.f, 768.f}, {720.f, 1280.f}}) {
    platform::Rect r = platform::ui_rect(*close, w, h);
    EXPECT_GE(r.x, 0) << w << "x" << h;
    EXPECT_GE(r.y, 0) << w << "x" << h;
    EXPECT_LE(r.x + r.w, w) << w << "x" << h;
    EXPECT_LE(r.y + r.h, h) << w << "x" << h;
    EXPECT_GE(r.w, 40) << "big enough for a finger at " << w << "x" << h;
    EXPECT_GT(r.y + r.h / 2, h / 2) << "in a top corner at " << w << "x" << h;
  }
}

TEST_F(InHouseAd, OneAdAfterFiveMenuVisits) {
  Launch("");
  for (int i = 0; i < 5; ++i) {
    Open("LevelSelection");
    Open("Main Menu");
  }
  EXPECT_EQ(BigAds(), 1u);
  Open("LevelSelection");
  EXPECT_TRUE(PanelUp());
}

TEST_F(InHouseAd, LevelSelectionWatchToUnlockFallsBackToIt) {
  Launch("");
  Open("LevelSelection");
  engine.find_any(kClose)->get_component<InHouseAdClose>()->Close();
  ASSERT_FALSE(PanelUp());
  ASSERT_NE(LevelSelection::instance, nullptr);
  LevelSelection::instance->UnlockLvlOnWatch(4);
  EXPECT_TRUE(PanelUp());
  EXPECT_EQ(store().get_int("Level4"), 1);  // the reward does not wait for the ad
}

TEST_F(InHouseAd, PauseDialogFallsBackToItAndTheBackKeyClosesTheAdFirst) {
  Launch("");
  Open("MainGamePlay");
  engine.find_any(kClose)->get_component<InHouseAdClose>()->Close();
  ASSERT_NE(GameManager::instance, nullptr);
  GameManager::instance->PauseButton();
  Frames(1);
  EXPECT_TRUE(PanelUp());
  // Paused (time scale 0): the close control still answers.
  PressBack();
  EXPECT_FALSE(PanelUp());
  EXPECT_TRUE(GameManager::instance->PauseDialog->active_self());
}

TEST_F(InHouseAd, NutralBuildStillRemovesIt) {
  Launch("");
  Open("LevelSelection");
  LoadScene(R"({"objects": [{"name": "Neutral", "components": [{"type": "NutralBuild"}]}]})");
  Frames(1);
  LoadScene(R"({"objects": []})");
  Frames(1);
  EXPECT_EQ(engine.find_any("Big(Clone)"), nullptr);
}

// A holder rebuilt after the menu was left rotates the promoted app every 35 seconds; going back
// to the menu (whose own holder removes itself as a duplicate) must not stop that.
TEST_F(InHouseAd, RotationGoesOnAfterTheMenuIsVisitedAgain) {
  Launch("");
  Open("LevelSelection");
  ASSERT_EQ(store().get_int("POP"), 1);
  ads::remove_now(engine, ads::holder(engine));  // what a loading screen does to the holder
  Frames(1);
  ads::new_holder(engine);
  Frames(2);
  auto* live = engine.find_any("Ban(Clone)/Promo")->get_component<MoreAppsHandler>();
  MoreAppsHandler::MoreAppsDescriptor desc;
  desc.AppsCount = 1;
  desc.Items.push_back({"Tyre Town", "http://icons.test/0.png", "com.pelmora.tyretown"});
  live->_currentDesc = desc;

  Open("Main Menu");
  Open("LevelSelection");
  EXPECT_EQ(MoreAppsHandler::instance, live);
  ads::in_house_panel(engine)->set_active(false);  // leaving the menu showed the full-screen ad
  web.urls.clear();
  Seconds(36);
  EXPECT_EQ(std::count(web.urls.begin(), web.urls.end(), "http://icons.test/0.png"), 1);
}

// [SECTION] Banner holder: the promoted item belongs to the visible banner ------------------------

class HolderShelf : public AdsTest {
 protected:
  void SetUp() override {
    LoadScene(R"({"objects": [{"name": "Screen", "active": false, "components": [{"type": "HideBanner"}]}]})");
    store().set_int("banner", 2);
    holder = engine.instantiate("Ban");
    Frames(2);
    view = holder->child(0);
    ASSERT_EQ(view->name(), "TopBanner");
    content = engine.find_any("Ban(Clone)/Promo/Content");
  }
  void AddItem() {
    engine.find_any("Ban(Clone)/Promo")->get_component<platform::ListWidget>()->add_item({nullptr, "Tyre Town", {}});
  }
  bool Drawn(platform::SceneObject* o) {
    auto* image = o->get_component<platform::Image>();
    return o->active_in_hierarchy() && image && image->enabled();
  }
  platform::SceneObject* holder = nullptr;
  platform::SceneObject* view = nullptr;
  platform::SceneObject* content = nullptr;
};

TEST_F(HolderShelf, EmptyBannerViewDrawsNothing) {
  view->set_active(true);
  Frames(1);
  EXPECT_FALSE(Drawn(view));
  AddItem();
  Frames(1);
  EXPECT_TRUE(Drawn(view));
  EXPECT_TRUE(content->active_in_hierarchy());
  // The item is inside the banner it belongs to; a second view up at the same time has nothing.
  platform::Rect banner = platform::ui_rect(*view, 1280, 720), item = platform::ui_rect(*content, 1280, 720);
  EXPECT_TRUE(banner.contains({item.x + 1, item.y + 1}) && banner.contains({item.x + item.w - 1, item.y + item.h - 1}));
  platform::SceneObject* other = holder->child(1);
  ASSERT_EQ(other->name(), "NoBannerView");
  other->set_active(true);
  Frames(1);
  EXPECT_TRUE(Drawn(view));
  EXPECT_FALSE(Drawn(other));
}

TEST_F(HolderShelf, PromotedItemHidesAndComesBackWithTheBanner) {
  AddItem();
  view->set_active(true);
  Frames(1);
  ASSERT_TRUE(content->active_in_hierarchy());
  engine.find_any("Screen")->set_active(true);  // a screen carrying HideBanner opens
  Frames(1);
  EXPECT_FALSE(view->active_self());
  EXPECT_FALSE(content->active_in_hierarchy());
  // The controller beside the item keeps running: only what it shows is hidden.
  EXPECT_TRUE(engine.find_any("Ban(Clone)/Promo")->active_in_hierarchy());
  engine.find_any("Screen")->set_active(false);
  Frames(1);
  EXPECT_TRUE(view->active_self());
  EXPECT_TRUE(content->active_in_hierarchy());
}

TEST_F(HolderShelf, RemoveBannerOfTheFacadeHidesTheItemToo) {
  AddItem();
  view->set_active(true);
  Frames(1);
  AddsCalling::Remove_Banner();
  Frames(1);
  EXPECT_FALSE(content->active_in_hierarchy());
}

// [SECTION] In-house slots ------------------------------------------------------------------------

TEST_F(InHouseAd, EmptySlotsDrawNothingAndShowOnceFilled) {
  Launch("");
  platform::SceneObject* icon_slot = engine.find_any("Inhouse_Ads(Clone)/ScrollView icon");
  ASSERT_NE(icon_slot, nullptr);
  auto drawn = [](platform::SceneObject* o) {
    for (platform::SceneObject* c : o->children()) {
      if (!c->active_in_hierarchy()) continue;
      if (auto* i = c->get_component<platform::Image>(); i && i->enabled()) return true;
      if (auto* t = c->get_component<platform::Text>(); t && t->enabled()) return true;
    }
    auto* own = o->get_component<platform::Image>();
    return o->active_in_hierarchy() && own && own->enabled();
  };
  EXPECT_FALSE(drawn(icon_slot));
  engine.instantiate("GP AppItem", engine.find_any("Inhouse_Ads(Clone)/ScrollView icon/Content"));
  Frames(1);
  EXPECT_TRUE(drawn(icon_slot));

  // The menu's own slots: nothing drawn while empty, a real size once they have a picture.
  platform::SceneObject* slot = engine.find_any("Canvas/2/Slot0");
  ASSERT_TRUE(slot->active_in_hierarchy());
  EXPECT_FALSE(drawn(slot));
  slot->get_component<platform::Image>()->sprite = std::make_shared<platform::Sprite>();
  Frames(1);
  EXPECT_TRUE(drawn(slot));
  platform::Rect r = platform::ui_rect(*slot, 1280, 720);
  EXPECT_GE(r.w, 100);
  EXPECT_GE(r.h, 100);
}

}  // namespace
