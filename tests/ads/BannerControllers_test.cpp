// The behaviours that show, hide, destroy and rebuild the banner holder, and the main menu's
// ad handler.
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "ads/LevelsAdsHandler.h"
#include "platform/ui/ui.h"

namespace {

// Opens and closes objects that carry one behaviour each and watches what becomes of the banner
// holder, "Ban(Clone)", and of the store keys. The holder outlives scene loads, so a test can
// create it in one scene and look at it in the next. Most behaviours act when their object is
// enabled or disabled, which Open() triggers; a scene load disables them as well. "banner" picks
// the holder's layout and "Hbanner" marks it as hidden, so tests set the style before the holder
// gets its first frames.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 0}]},
  {"name": "2", "children": [{"name": "a", "active": false}, {"name": "b", "active": false}, {"name": "c", "active": false}]},
  {"name": "MenuAds", "components": [{"type": "MainMenuIH"}]}
]})";

class Banners : public AdsTest {
 protected:
  // A holder that has had its first frame: it survives scene loads and has its layout.
  platform::SceneObject* Holder() {
    platform::SceneObject* h = engine.instantiate("Ban");
    Frames(2);
    return h;
  }
  // A screen object carrying one behaviour, inactive until the test opens it.
  void Screen(const std::string& name, const std::string& type, const std::string& extra_objects = "") {
    // The extra text lands directly after the first object inside the JSON array, so anything
    // passed must begin with a comma.
    LoadScene(R"({"objects": [{"name": ")" + name + R"(", "active": false, "components": [{"type": ")" + type +
              R"("}]})" + extra_objects + "]}");
  }
  // Uses find_any because the object may be inactive, and does not check the result: the name must
  // exist. The frame afterwards lets work and removals put off to the next step finish.
  void Open(const std::string& name, bool open) {
    engine.find_any(name)->set_active(open);
    Frames(1);
  }
  // Answers false for a missing holder or child as well as for a hidden one, so a false result
  // alone does not prove that the view still exists.
  bool ChildShown(platform::SceneObject* o, size_t i) { return o && o->child(i) && o->child(i)->active_self(); }
};

struct MenuCase {
  const char* name;
  int family, amazon;
  bool in_house, adc;
};

class MainMenuAds : public Banners, public ::testing::WithParamInterface<MenuCase> {};

// One expected flag, in_house, covers the two in-house ad objects and the three children of "2",
// which appear together or not at all. The AdC object depends on the Amazon flavour alone.
TEST_P(MainMenuAds, CreatesTheAdObjectsAndLeavingMarksTheMenuLeft) {
  const MenuCase& c = GetParam();
  store().set_int("IsFamily", c.family);
  store().set_int("AmazonAds", c.amazon);
  store().set_int("banner", 2);
  LoadScene(kMenu, "Main Menu", 0);
  Frames(2);
  EXPECT_EQ(engine.find("Inhouse_Ads(Clone)") != nullptr, c.in_house);
  EXPECT_EQ(engine.find("Big(Clone)") != nullptr, c.in_house);
  EXPECT_EQ(Active("2/a") && Active("2/b") && Active("2/c"), c.in_house);
  EXPECT_NE(engine.find("Admob(Clone)"), nullptr);
  EXPECT_EQ(engine.find("AdC(Clone)") != nullptr, c.adc);
  // In family mode the holder removes itself on its first frame.
  EXPECT_EQ(engine.find("Ban(Clone)") != nullptr, c.family == 0);
  EXPECT_EQ(engine.find("Canvas")->get_component<platform::Canvas>()->sortingOrder, 5);
  EXPECT_EQ(store().get_int("POP"), 0);

  // Closing the handler is what leaving the menu does, but here the objects can still be seen.
  store().set_int("Hbanner", 1);
  Open("MenuAds", false);
  EXPECT_EQ(store().get_int("POP"), 1);
  EXPECT_EQ(store().get_int("Hbanner"), 0);
  if (c.family == 0) {
    EXPECT_TRUE(ChildShown(engine.find("Ban(Clone)"), 0));
  }
  // Leaving the menu swaps the in-house ads: the three small items go and the full-screen panel
  // opens.
  if (c.in_house) {
    EXPECT_FALSE(Active("2/a") || Active("2/b") || Active("2/c"));
    EXPECT_TRUE(Active("Big(Clone)/BigCanvas/BigAd/Panel"));
  }
}

INSTANTIATE_TEST_SUITE_P(Banners, MainMenuAds,
                         ::testing::Values(MenuCase{"GooglePlay", 0, 0, true, false},
                                           MenuCase{"Family", 1, 0, false, false},
                                           MenuCase{"Amazon", 0, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here no object is closed by hand; unloading the scene has to disable the handler. No frame
// follows the load, so the key must be written while the old scene is being torn down.
TEST_F(Banners, LeavingTheMenuBySceneLoadSetsPop) {
  LoadScene(kMenu, "Main Menu", 0);
  Frames(1);
  LoadScene(R"({"objects": []})", "LevelSelection", 3);
  EXPECT_EQ(store().get_int("POP"), 1);
}

TEST_F(Banners, HideBannerHidesTheViewAndKeepsTheHolder) {
  store().set_int("banner", 0);  // HideBanner does not ask for a banner style
  Screen("Shop", "HideBanner");
  platform::SceneObject* holder = Holder();
  // The id is kept besides the pointer because a rebuilt holder could be given the address of the
  // old one.
  const uint64_t id = holder->id();
  Open("Shop", true);
  EXPECT_FALSE(ChildShown(holder, 0));
  EXPECT_EQ(store().get_int("Hbanner"), 1);
  Open("Shop", false);
  ASSERT_EQ(engine.find("Ban(Clone)"), holder);
  EXPECT_EQ(holder->id(), id);
  EXPECT_TRUE(ChildShown(holder, 0));
  EXPECT_EQ(store().get_int("Hbanner"), 0);
}

TEST_F(Banners, HideBanner1DestroysTheHolderAndBuildsAFreshOne) {
  store().set_int("banner", 2);
  Screen("Shop", "HideBanner1");
  // Only the id is kept, since the object behind it is about to be destroyed.
  const uint64_t old_id = Holder()->id();
  Open("Shop", true);
  EXPECT_EQ(engine.find("Ban(Clone)"), nullptr);
  EXPECT_EQ(store().get_int("Hbanner"), 1);
  EXPECT_EQ(store().get_int("Hbannerr"), 0);
  Open("Shop", false);
  platform::SceneObject* fresh = engine.find("Ban(Clone)");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->id(), old_id);
  EXPECT_EQ(store().get_int("Hbanner"), 0);
}

// A loading screen carrying HideBanner1 closes by its scene being unloaded: the fresh holder it
// builds then must not go with that scene.
TEST_F(Banners, HideBanner1ClosedByASceneLoadLeavesAHolderForTheNextScreen) {
  store().set_int("banner", 2);
  Screen("Loading", "HideBanner1");
  const uint64_t old_id = Holder()->id();
  Open("Loading", true);
  ASSERT_EQ(engine.find("Ban(Clone)"), nullptr);
  // Nothing calls Open("Loading", false): this load is what closes the screen. The helper in the
  // new scene then shows the rebuilt holder's view.
  LoadScene(R"({"objects": [{"name": "ScreenAds", "components": [{"type": "VeloraAdsHelper"}]}]})", "ModeSelection", 5);
  Frames(3);
  platform::SceneObject* fresh = engine.find("Ban(Clone)");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->id(), old_id);
  EXPECT_EQ(fresh->child(0)->name(), "TopBanner");
  EXPECT_TRUE(ChildShown(fresh, 0));
  EXPECT_EQ(store().get_int("Hbanner"), 0);
}

// The object's name matters. On "Shop" the holder stays away until the screen closes, but on a
// panel called "1" it returns while the panel is still open, and "Hbannerr" goes to 1 to mark that
// this was done. Without such a mark, each further frame could add another holder.
TEST_F(Banners, HideBanner1OnPanelOneBringsTheHolderBackOncePerOpening) {
  store().set_int("banner", 1);
  Screen("1", "HideBanner1");
  Holder();
  Open("1", true);
  Frames(3);
  ASSERT_NE(engine.find("Ban(Clone)"), nullptr);
  EXPECT_EQ(store().get_int("Hbannerr"), 1);
  // Only one fresh holder while the panel stays open.
  size_t holders = 0;
  for (platform::SceneObject* r : engine.roots()) holders += r->name() == "Ban(Clone)";
  EXPECT_EQ(holders, 1u);
}

TEST_F(Banners, HideBanner1WithoutBannerStyleLeavesTheHolder) {
  store().set_int("banner", 0);
  Screen("Shop", "HideBanner1");
  platform::SceneObject* holder = Holder();
  Open("Shop", true);
  Open("Shop", false);
  EXPECT_EQ(engine.find("Ban(Clone)"), holder);
}

TEST_F(Banners, NutralBuildSwitchesToFamilyModeForGood) {
  store().set_int("banner", 2);
  // The menu is loaded first so that there are ad objects for the neutral build to remove.
  LoadScene(kMenu, "Main Menu", 0);
  Frames(2);
  LoadScene(
      R"({"objects": [{"name": "Neutral", "components": [{"type": "NutralBuild"}, {"type": "VeloraAdsHelper"}]}]})",
      "ModeSelection", 5);
  Frames(1);
  Open("Neutral", false);
  EXPECT_EQ(store().get_int("IsFamily"), 1);
  EXPECT_EQ(store().get_int("MGRU"), 1);
  EXPECT_EQ(store().get_int("banner"), 0);
  // find_any also sees inactive objects, so a null result means removed and not merely hidden.
  for (const char* name : {"Big(Clone)", "Ban(Clone)", "Inhouse_Ads(Clone)"})
    EXPECT_EQ(engine.find_any(name), nullptr) << name;
  // A new holder in family mode removes itself.
  engine.instantiate("Ban");
  Frames(2);
  EXPECT_EQ(engine.find_any("Ban(Clone)"), nullptr);
}

TEST_F(Banners, VeloraAdsHelperNeverShowsTheBannerInTheFirstScene) {
  store().set_int("banner", 2);
  platform::SceneObject* holder = nullptr;
  for (int index : {0, 4}) {
    LoadScene(R"({"objects": [{"name": "Helper", "components": [{"type": "VeloraAdsHelper"}]}]})", "S", index);
    // Created in the first round, after its scene is loaded, and reused in the second because it
    // survives the load. Hiding the view before the frame makes the helper the one thing that can
    // show it again: not at build index 0, but at index 4.
    if (!holder) holder = Holder();
    holder->child(0)->set_active(false);
    Frames(1);
    EXPECT_EQ(ChildShown(holder, 0), index != 0) << index;
  }
}

TEST_F(Banners, GoAwayAtEscapeKeyWaitsForTheHolderThenShowsOnce) {
  store().set_int("banner", 0);
  store().set_int("refresh", 0);
  LoadScene(R"({"objects": [{"name": "G", "components": [{"type": "GoAwayAtEscapeKey"}]}]})");
  Frames(3);
  EXPECT_EQ(store().get_int("refresh"), 0);
  // Closed while the holder gets its first frames, so the behaviour first meets a finished holder
  // when it is opened again.
  Open("G", false);
  platform::SceneObject* holder = Holder();
  Open("G", true);
  EXPECT_TRUE(ChildShown(holder, 1));
  EXPECT_EQ(holder->child(1)->name(), "NoBannerView");
  EXPECT_EQ(store().get_int("refresh"), 1);
  // Hiding the view by hand shows that "refresh" works as a guard: with the key at 1, two more
  // frames do not bring the view back.
  holder->child(1)->set_active(false);
  Frames(2);
  EXPECT_FALSE(ChildShown(holder, 1));
}

// The menu creates the holder and checks it in the same frame: what it shows must already be the
// holder's no-banner view, not a banner view its layout is about to drop.
TEST_F(Banners, GoAwayAtEscapeKeyShowsTheNoBannerViewOfTheHolderTheMenuJustMade) {
  store().set_int("banner", 0);
  store().set_int("refresh", 0);
  LoadScene(
      R"({"objects": [{"name": "MenuAds", "components": [{"type": "MainMenuIH"}, {"type": "GoAwayAtEscapeKey"}]}]})",
      "Main Menu", 1);
  Frames(3);
  // The guard is already used up, so a wrong view picked in the first frame would not be corrected
  // later.
  EXPECT_EQ(store().get_int("refresh"), 1);
  platform::SceneObject* holder = engine.find("Ban(Clone)");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->child(1), nullptr);
  EXPECT_EQ(holder->child(1)->name(), "NoBannerView");
  EXPECT_TRUE(ChildShown(holder, 1));
}

// With the key at 1 nothing happens and the order keeps the marker value 7. With the key at 0 the
// canvas drops to -10 at once, then after about a second moves to 2, while "Top", three levels
// above the component, is switched off and the key becomes 1. Seconds(1.1) is 66 frames, just past
// that second.
TEST_F(Banners, DisapleitRunsOncePerLaunchWithoutABannerStyle) {
  for (int guard : {1, 0}) {
    SCOPED_TRACE(guard);
    store().set_int("disapleit", guard);
    LoadScene(R"({"objects": [{"name": "Top", "children": [{"name": "Mid", "children": [{"name": "Low", "children": [
      {"name": "D", "active": false, "components": [{"type": "disapleit"}]}]}]}]}]})");
    platform::SceneObject* holder = engine.find("Ban(Clone)");
    if (!holder) holder = Holder();
    auto* canvas = holder->get_component<platform::Canvas>();
    canvas->sortingOrder = 7;
    Open("Top/Mid/Low/D", true);
    EXPECT_EQ(canvas->sortingOrder, guard ? 7 : -10);
    Seconds(1.1);
    EXPECT_EQ(canvas->sortingOrder, guard ? 7 : 2);
    EXPECT_EQ(Active("Top"), guard == 1);
    EXPECT_EQ(store().get_int("disapleit"), 1);
  }
}

TEST_F(Banners, SecondLoadRemovesItsParentAtOnceAndTheFirstRebuildsTheHolder) {
  store().set_int("banner", 2);
  store().set_int("Hbanner", 1);
  const uint64_t old_id = Holder()->id();
  LoadScene(R"({"objects": [
    {"name": "Panel", "children": [{"name": "L", "components": [{"type": "load"}]}]},
    {"name": "Other", "active": false, "children": [{"name": "L2", "components": [{"type": "load"}]}]}]})");
  Frames(1);
  // The component under "Panel" is already running, so this one is the second and takes its parent
  // away without waiting.
  Open("Other", true);
  EXPECT_EQ(engine.find_any("Other"), nullptr);  // already gone for every look-up
  Frames(1);
  EXPECT_EQ(engine.find_any("Other"), nullptr);

  // Three frames have passed since the load, about 0.05 seconds. These 288 frames bring the total
  // to 4.85 seconds, when "Panel" must still be there; the next 24 bring it to 5.25, when it must
  // be gone. The removal is thus pinned to around five seconds.
  Seconds(4.8);
  EXPECT_NE(engine.find("Panel"), nullptr);
  Seconds(0.4);
  EXPECT_EQ(engine.find_any("Panel"), nullptr);
  platform::SceneObject* fresh = engine.find("Ban(Clone)");
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->id(), old_id);
}

// A list item that waits outside its list until its slot holds a cross-promotion item.
TEST_F(Banners, LevelsAdsHandlerRejoinsTheListWhenItsContentArrives) {
  store().set_int("banner", 0);
  store().set_int("Hbanner", 1);
  LoadScene(R"({"objects": [{"name": "List", "components": [{"type": "ScrollRect", "content": "List/Content"}],
    "children": [{"name": "Content", "children": [
      {"name": "Level1"},
      {"name": "AdItem", "scale": [0.5, 0.5, 0.5], "components": [{"type": "LevelsAdsHandler"}],
       "children": [{"name": "Slot", "components": [{"type": "ScrollViewAdd"}]}]},
      {"name": "Level2"}]}]}]})");
  Frames(2);
  platform::SceneObject* item = engine.find_any("AdItem");
  ASSERT_NE(item, nullptr);
  // While waiting, the item is a root object and takes up no place in the list's content.
  EXPECT_EQ(item->parent(), nullptr);
  EXPECT_NE(engine.find("AdLoad(Clone)"), nullptr);
  auto* handler = item->get_component<LevelsAdsHandler>();
  EXPECT_EQ(handler->c, 1);

  // Plays the part of the arriving cross-promotion item. It starts inactive so that the last check
  // can show that rejoining the list also switches it on.
  platform::SceneObject* copy = engine.create_object("Scroll View AppItem(Clone)", engine.find_any("AdItem/Slot"));
  copy->set_active(false);
  Frames(3);
  platform::SceneObject* content = engine.find("List/Content");
  ASSERT_EQ(item->parent(), content);
  // The item returns to its old place between "Level1" and "Level2", not to the end, and its scale
  // goes from the 0.5 in the scene to 1.
  EXPECT_EQ(item->sibling_index(), 1);
  EXPECT_EQ(item->local_scale().x, 1.0f);
  EXPECT_TRUE(copy->active_self());
}

}  // namespace
