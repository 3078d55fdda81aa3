// Level selection: which buttons open and which unlock overlay shows, from the stored level keys.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "FrontendFixture.h"
#include "LayoutCheck.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

namespace {

// Addresses a button by its number, counting from 0: level 2 is "Canvas/Levels/Content/#2".
std::string ButtonPath(int level) {
  return "Canvas/Levels/Content/#" + std::to_string(level);
}
// Reached through its button, so the overlay of level 2 is "Canvas/Levels/Content/#2/#1".
std::string OverlayPath(int level) {
  return ButtonPath(level) + "/#1";
}

class LevelScreen : public FrontendTest {
 protected:
  // Goes through the whole range of levels, so one named in neither set must be closed and without
  // an overlay. The padlock follows from the open set alone: a level offered by ad shows its
  // overlay and its padlock together.
  void ExpectLevels(const std::set<int>& open, const std::set<int>& overlays) {
    for (int level = 0; level < SettingsKeys::kLevelCount; ++level) {
      EXPECT_EQ(Interactable(ButtonPath(level)), open.count(level) == 1) << "button of level " << level;
      EXPECT_EQ(Shown(OverlayPath(level)), overlays.count(level) == 1) << "overlay of level " << level;
      EXPECT_EQ(Shown(ButtonPath(level) + "/Lock"), open.count(level) == 0) << "padlock of level " << level;
    }
  }
  // The frame marks exactly the level on preview.
  void ExpectSelected(int selected) {
    for (int level = 0; level < SettingsKeys::kLevelCount; ++level)
      EXPECT_EQ(Shown(ButtonPath(level) + "/Selected"), level == selected) << "frame of level " << level;
  }
};

// What is stored and what should result. Level 0 is open in each case without a key of its own,
// which is why it appears in open but not in keys.
struct RefreshCase {
  const char* name;
  std::vector<int> keys;  // level keys present at start
  std::set<int> open;
  std::set<int> overlays;
};

class LevelRefresh : public LevelScreen, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(LevelRefresh, OpensStoredLevelsAndOffersTheNextByAd) {
  // The keys go in before Open(), so they are there when the screen's first frame sets up the
  // buttons.
  for (int n : GetParam().keys) store().set_int(SettingsKeys::LevelKey(n), 1);
  Open("LevelSelection");
  ExpectLevels(GetParam().open, GetParam().overlays);
}

// An overlay belongs on a closed level that follows an open one. With keys 1 and 3, levels 0, 1
// and 3 are open; their followers are 1, 2 and 4, and since 1 is open itself, overlays remain on 2
// and 4.
INSTANTIATE_TEST_SUITE_P(
    LevelSelection, LevelRefresh,
    ::testing::Values(RefreshCase{"FreshInstall", {}, {0}, {1}},
                      RefreshCase{"AfterThreeWins", {1, 2, 3}, {0, 1, 2, 3}, {4}},
                      // Every level open: the overlay after level 9 has no button, and is skipped.
                      RefreshCase{
                          "EveryLevelOpen", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
                      // A key counts by its presence, whatever its value; gaps keep their own overlay.
                      RefreshCase{"GapInTheRun", {1, 3}, {0, 1, 3}, {2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored 0 must give the same picture as a stored 1: level 1 open and the offer moved on to
// level 2.
TEST_F(LevelScreen, AKeyStoredAsZeroStillOpensItsLevel) {
  store().set_int(SettingsKeys::LevelKey(1), 0);
  Open("LevelSelection");
  ExpectLevels({0, 1}, {2});
}

TEST_F(LevelScreen, UnlockByAdOpensTheLevelAtOnceAndMovesTheOverlay) {
  store().set_int(SettingsKeys::LevelKey(1), 1);
  Open("LevelSelection");
  ExpectLevels({0, 1}, {2});
  // No frame is run after this press, so the key, the opened button and the overlay's move from
  // level 2 to 3 must all be done by the click itself.
  Click(OverlayPath(2));
  EXPECT_TRUE(store().has_key(SettingsKeys::LevelKey(2)));
  ExpectLevels({0, 1, 2}, {3});
}

TEST_F(LevelScreen, ALockedLevelCannotBeChosenAndSelectWithoutPreviewStoresLevelZero) {
  // An older choice of 6 is put in first, so the 0 read at the end has to come from the select
  // press and not from an empty store.
  store().set_int(SettingsKeys::SelectedLevel, 6);
  Open("LevelSelection");
  auto* locked = Get<platform::Button>(ButtonPath(3));
  EXPECT_FALSE(locked->click());
  // Drops what was logged so far. The write of 6 above is also a write to SelectedLevel and would
  // otherwise be found as the first event.
  engine.events().clear();
  Click("Canvas/SelectButton");
  EXPECT_EQ(store().get_int(SettingsKeys::SelectedLevel), 0);
  // The choice is made durable at once: its write is followed by a flush.
  std::vector<platform::Event> events;
  // Keeps writes and flushes in the order they were logged and leaves out other kinds, such as
  // button clicks, that would shift the positions checked below.
  for (const auto& e : engine.events().events())
    if (e.kind == "settings write" || e.kind == "settings flush") events.push_back(e);
  // Stops the test here if there are too few events, since the next lines index the first two.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].kind, "settings write");
  EXPECT_EQ(events[0].fields.value("key", ""), "SelectedLevel");
  EXPECT_EQ(events[1].kind, "settings flush");
  EXPECT_TRUE(RunUntilScene("CharacterSelection"));
}

TEST_F(LevelScreen, ThePreviewedLevelIsTheOneStored) {
  // Levels 1 and 2 need their keys, because a locked button refuses the click on level 2 further
  // down.
  store().set_int(SettingsKeys::LevelKey(1), 1);
  store().set_int(SettingsKeys::LevelKey(2), 1);
  Open("LevelSelection");
  ExpectSelected(0);
  Click(ButtonPath(2));
  ExpectSelected(2);
  auto* preview = Get<platform::Image>("Canvas/FullImage");
  // Ends the test before the sprite's name is read through an empty sprite.
  ASSERT_TRUE(preview->sprite);
  EXPECT_EQ(preview->sprite->name, "LevelPreview2");
  Click("Canvas/SelectButton");
  EXPECT_EQ(store().get_int(SettingsKeys::SelectedLevel), 2);
}

}  // namespace

// The ten level buttons, their unlock overlays, the preview and the screen's other controls fit
// every window shape without covering one another.
class LevelScreenLayout : public LevelScreen, public ::testing::WithParamInterface<ScreenShape> {};

// Gathers the widgets that share the screen and has them checked against one window shape per
// case.
TEST_P(LevelScreenLayout, ShowsEveryLevelButtonWhole) {
  Open("LevelSelection");
  std::vector<const platform::SceneObject*> widgets;
  for (int i = 0; i < 10; ++i) {
    const platform::SceneObject* button = Obj("Canvas/Levels/Content/Level" + std::to_string(i));
    widgets.push_back(button);
    // The overlays are added for all ten buttons, although a fresh store shows just the one on
    // level 1, so their places are covered for later progress too.
    widgets.push_back(button->find_child("Unlock"));
  }
  for (const char* path : {"Canvas/Title", "Canvas/CashText", "Canvas/FullImage", "Canvas/SelectButton",
                           "Canvas/BackButton", "Canvas/FreeCashButton", "Canvas/RateButton"})
    widgets.push_back(Obj(path));
  // An empty string means no fault; otherwise the text returned appears in the failure message.
  EXPECT_EQ(layout_faults(widgets, GetParam()), "");
}

// Test names may hold only letters, digits and underscores, so the colon of a shape's name is
// replaced, as "16:9" would become "16by9". A shape's name must contain a colon, since replace()
// throws when find() comes back empty-handed.
INSTANTIATE_TEST_SUITE_P(Shapes, LevelScreenLayout, ::testing::ValuesIn(kScreenShapes), [](const auto& info) {
  std::string n = info.param.name;
  return n.replace(n.find(':'), 1, "by");
});
