// The back key in the gameplay scene: one press, one layer, top first.
#include "GameplayFixture.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"

namespace {

constexpr const char* kBigPanel = "Big(Clone)/BigCanvas/BigAd/Panel";

class BackKeyTest : public GameplayTest {
 protected:
  void Back() {
    engine.input().back_pressed = true;
    Frames(1);
  }
  bool InHouseAdUp() {
    platform::SceneObject* p = engine.find_any(kBigPanel);
    return p && p->active_in_hierarchy();
  }
  platform::AdMediation& Ads() { return engine.service<platform::AdMediation>(); }
  platform::NativePopup& Popups() { return engine.service<platform::NativePopup>(); }
};

struct LevelCase {
  const char* name;
  void (*before)(GameManager&);  // brings the level into the state under test
  bool paused_after;
  bool dialog_after;
  bool home_after = false;  // the press left for the main menu
};

const LevelCase kLevelCases[] = {
    {"RunningLevelPauses", [](GameManager&) {}, true, true},
    {"PauseDialogResumes", [](GameManager& gm) { gm.PauseButton(); }, false, false},
    {"WonLevelGoesHome", [](GameManager& gm) { gm.LevelComplete(); }, false, false, true},
    {"LostLevelGoesHome", [](GameManager& gm) { gm.LevelFailed(); }, false, false, true},
    {"HiddenPauseButtonIsLeftAlone", [](GameManager& gm) { gm.UIStatus(false); }, false, false},
};

class BackKeyOnLevel : public BackKeyTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(BackKeyOnLevel, TakesThePressOrLeavesItAlone) {
  Play(3);
  Ads().set_interstitial_loaded(false);  // the pause dialog's ad would be a view of its own
  Ads().set_rewarded_loaded(false);
  GetParam().before(*gm);
  Frames(2);
  Back();
  if (GetParam().home_after) {
    EXPECT_EQ(engine.active_scene().name, "Main Menu");
    return;  // the level and its dialogs are gone
  }
  EXPECT_EQ(Paused(), GetParam().paused_after);
  EXPECT_EQ(Shown(gm->PauseDialog), GetParam().dialog_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackKeyOnLevel, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit dialog over the lose dialog: back answers the question on top, and only then leaves.
TEST_F(BackKeyTest, TheExitDialogOverTheLoseDialogClosesFirst) {
  Play(3);
  Ads().set_interstitial_loaded(false);
  Ads().set_rewarded_loaded(false);
  gm->LevelFailed();
  gm->HomeButton();
  Frames(1);
  Back();
  EXPECT_FALSE(Shown(gm->ExitDialog));
  EXPECT_TRUE(Shown(gm->GameLoseDialog));
  EXPECT_EQ(engine.active_scene().name, "MainGamePlay");
  Back();
  EXPECT_EQ(engine.active_scene().name, "Main Menu");
}

// With no network ad the pause dialog's ad is the in-house one, over the dialog: the first press
// after pausing closes only that ad, the next resumes the level.
TEST_F(BackKeyTest, TheInHouseAdOverThePauseDialogClosesFirst) {
  engine.store().set_int("Show_Ads", 1);  // as the launch leaves it
  Play(3);
  Ads().set_interstitial_loaded(false);
  Ads().set_rewarded_loaded(false);
  engine.instantiate("Big");
  Frames(2);
  Back();
  ASSERT_TRUE(Shown(gm->PauseDialog));
  ASSERT_TRUE(InHouseAdUp()) << "the pause dialog's ad did not fall back to the in-house ad";
  Back();
  EXPECT_FALSE(InHouseAdUp());
  EXPECT_TRUE(Shown(gm->PauseDialog)) << "one press closed the ad and resumed the level too";
  EXPECT_TRUE(Paused());
  Back();
  EXPECT_FALSE(Shown(gm->PauseDialog));
  EXPECT_FALSE(Paused());
}

// A network ad over a popup over the in-house ad: each press closes the one on top, the popup is
// answered as closed, and none of those presses reaches the level.
TEST_F(BackKeyTest, ServiceViewsCloseOneAtATimeFromTheTop) {
  Play(3);
  engine.instantiate("Big");
  Frames(1);
  engine.find_any(kBigPanel)->set_active(true);
  std::vector<platform::PopupAnswer> answers;
  Popups().add_complete_handler(platform::PopupKind::RateUs, [&](platform::PopupAnswer a) { answers.push_back(a); });
  Popups().show_rate_us("Like this game?", "Please rate it.", "Rate Now", "Later", "", "https://store.example/?id=x");
  Ads().show_interstitial();
  Frames(1);
  Back();
  EXPECT_FALSE(Ads().is_showing());
  EXPECT_TRUE(Popups().is_open());
  EXPECT_TRUE(InHouseAdUp());
  Back();
  EXPECT_FALSE(Popups().is_open());
  EXPECT_EQ(answers, std::vector<platform::PopupAnswer>{platform::PopupAnswer::CLOSED});
  EXPECT_TRUE(InHouseAdUp());
  Back();
  EXPECT_FALSE(InHouseAdUp());
  EXPECT_FALSE(Shown(gm->PauseDialog));
  EXPECT_FALSE(Paused());
}

}  // namespace
