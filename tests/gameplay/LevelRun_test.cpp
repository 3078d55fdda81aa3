// The level run: countdown, win and loss, earnings and the dialog buttons, on the gameplay scene.
#include <set>

#include "GameplayFixture.h"
#include "platform/services/device.h"

namespace {

// Checks the rules of a level run by stepping game time and calling the dialog buttons' handlers
// directly. Tests that need a special time limit call Load, change the slot and only then run a
// frame, since the level start reads the slot on that first frame; the others use Start. Money,
// unlocked levels and the selected level are read back from the settings store, and ad requests
// are counted from the engine's event log. A time scale of zero is what these tests take as
// paused.
constexpr int kDirectLevel = 3;  // starts its countdown at once

struct SlotCase {
  int slot;
  const char* first_label;  // shown by the tick that runs when the countdown starts
};

class CountdownLabel : public GameplayTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(CountdownLabel, FirstTickShowsOneSecondLess) {
  Load(kDirectLevel);
  gm->LevelTimeSlot[kDirectLevel] = GetParam().slot;
  Frames(1);
  EXPECT_EQ(TimeLabel(), GetParam().first_label);
}

// Seconds are not padded: 66 becomes 65 after the first tick and reads "1:5", and 601 becomes 600
// and reads "10:0".
INSTANTIATE_TEST_SUITE_P(Slots, CountdownLabel,
                         ::testing::Values(SlotCase{90, "1:29"}, SlotCase{66, "1:5"}, SlotCase{601, "10:0"},
                                           SlotCase{61, "1:0"}, SlotCase{1, "0:0"}));

// A client level's countdown waits for the dialogue; the clock shows the level's slot meanwhile.
TEST_F(GameplayTest, ClockShowsTheSlotUntilTheCountdownStarts) {
  Start(0);
  // 240 s, with no tick taken off yet.
  EXPECT_EQ(TimeLabel(), "4:0");
  FinishCutscene();
  Seconds(5);
  EXPECT_EQ(TimeLabel(), "4:0");
}

TEST_F(GameplayTest, CountdownLosesTheLevelOneSecondShortOfTheSlot) {
  Load(kDirectLevel);
  gm->LevelTimeSlot[kDirectLevel] = 90;
  Frames(1);
  // The first frame took 90 to 89, and 88 more ticks fit into 88.9 s, leaving 1. The next tick, 89
  // s after the start, reaches 0 and loses the level.
  Seconds(88.9);
  EXPECT_EQ(TimeLabel(), "0:1");
  EXPECT_FALSE(Shown(gm->GameLoseDialog));
  Seconds(0.2);
  EXPECT_EQ(TimeLabel(), "0:0");
  EXPECT_TRUE(Shown(gm->GameLoseDialog));
  EXPECT_TRUE(Paused());
  EXPECT_EQ(AdsAsked("Show_Ads"), 1u);
}

// The first tick takes 0 to -1, so the count never lands on the zero that loses a level.
TEST_F(GameplayTest, SlotOfZeroRunsBelowZeroAndNeverLoses) {
  Load(kDirectLevel);
  gm->LevelTimeSlot[kDirectLevel] = 0;
  Frames(1);
  EXPECT_EQ(TimeLabel(), "0:-1");
  Seconds(1.5);
  EXPECT_EQ(TimeLabel(), "0:-2");
  // 71.5 s after the start the count is at -72. Division rounds toward zero, giving -1 minute and
  // -12 seconds, each with its own sign.
  Seconds(70);
  EXPECT_EQ(TimeLabel(), "-1:-12");
  EXPECT_FALSE(Shown(gm->GameLoseDialog));
}

TEST_F(GameplayTest, PauseFreezesTheCountdownUntilResume) {
  Start(kDirectLevel);
  // Stops halfway between two ticks, so the one second after resuming is sure to contain a tick.
  Seconds(2.5);
  const std::string before = TimeLabel();
  gm->PauseButton();
  gm->PauseButton();  // already open: no second ad
  EXPECT_TRUE(Paused());
  EXPECT_TRUE(Shown(gm->PauseDialog));
  EXPECT_EQ(AdsAsked("Show_Ads"), 1u);
  Frames(600);
  EXPECT_EQ(TimeLabel(), before);

  gm->ResumeButton();
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(Shown(gm->PauseDialog));
  Seconds(1.0);
  EXPECT_NE(TimeLabel(), before);
}

// The loss has paused the game, and ResumeButton must not undo that pause when its own dialog is
// not open.
TEST_F(GameplayTest, ResumeWithoutThePauseDialogDoesNothing) {
  Start(kDirectLevel);
  gm->LevelFailed();
  gm->ResumeButton();
  EXPECT_TRUE(Paused());
}

TEST_F(GameplayTest, LossDuringTheWinDelayFreezesTheWin) {
  Load(kDirectLevel);
  // Ticks to 2 on the first frame and reaches 0 two seconds later, one second before the win is
  // due.
  gm->LevelTimeSlot[kDirectLevel] = 3;  // lost about 2 s after the start
  Frames(1);
  gm->LevelCompleteAfterTime();  // win due 3 s from now
  Seconds(2.1);
  EXPECT_TRUE(Shown(gm->GameLoseDialog));
  // The win's delay runs on game time, so ten more seconds of frames at time scale zero never
  // finish it.
  Frames(600);
  EXPECT_FALSE(Shown(gm->GameWinDialog));
  EXPECT_FALSE(engine.store().has_key("CurrentMoney"));
}

TEST_F(GameplayTest, SecondLevelCompletePaysAndLogsAgainWithoutASecondAd) {
  Start(kDirectLevel);
  engine.store().set_int("CurrentMoney", 50);
  gm->LevelComplete();
  gm->LevelComplete();
  // 50 plus 100 for each call. The key names the level after the current one, so the second call
  // writes "Level4" again and unlocks nothing further.
  EXPECT_EQ(engine.store().get_int("CurrentMoney"), 250);
  EXPECT_TRUE(engine.store().has_key("Level4"));
  EXPECT_FALSE(engine.store().has_key("Level5"));
  EXPECT_TRUE(Shown(gm->GameWinDialog));
  EXPECT_EQ(gm->earningText->text(), "100");
  EXPECT_TRUE(Paused());
  EXPECT_EQ(AdsAsked("Show_Ads"), 1u);
}

TEST_F(GameplayTest, WinningTheLastLevelWritesLevel10) {
  Start(9);
  gm->LevelCompleteAfterTime();
  // The win is delayed by 3 s, which the two waits bracket at 2.9 s and 3.1 s.
  Seconds(2.9);
  EXPECT_FALSE(engine.store().has_key("Level10"));
  Seconds(0.2);
  EXPECT_EQ(engine.store().get_int("Level10"), 1);
}

TEST_F(GameplayTest, DoubleEarningsPaysOnEveryPress) {
  Start(kDirectLevel);
  gm->LevelComplete();
  gm->TwoX_Earn();
  gm->TwoX_Earn();
  // 100 for the win and 100 more for each press; the label reads 200 however often it is pressed.
  EXPECT_EQ(engine.store().get_int("CurrentMoney"), 300);
  EXPECT_EQ(gm->earningText->text(), "Cash : 200");
  EXPECT_EQ(AdsAsked("Show_Rewarded_Ads"), 2u);
}

TEST_F(GameplayTest, NextFromTheLastLevelDrawsOnlyLevelsZeroToSeven) {
  Start(9);
  std::set<int> drawn;
  // Fixed seeds keep the result the same on every run, and 300 draws are ample to hit all eight
  // levels. No frame is stepped, so the requested reload does not replace gm inside the loop.
  for (uint64_t seed = 0; seed < 300; ++seed) {
    engine.device().seed(seed);
    engine.store().set_int("SelectedLevel", 9);
    gm->NextButton();
    drawn.insert(engine.store().get_int("SelectedLevel"));
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GameplayTest, NextSelectsTheFollowingLevelAndReloads) {
  Start(4);
  gm->LevelComplete();
  gm->NextButton();
  EXPECT_FALSE(Paused());
  // The reload takes place within these frames. After them gm points to the old scene's manager,
  // so it is only compared, not used.
  Frames(2);
  EXPECT_EQ(engine.active_scene().name, "MainGamePlay");
  auto* fresh = engine.find_object_of_type<GameManager>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, gm);
  EXPECT_EQ(fresh->CurrentLevel, 5);
}

TEST_F(GameplayTest, RestartUnpausesAndReloadsTheSameLevel) {
  Start(6);
  gm->PauseButton();
  gm->RestartButton();
  EXPECT_FALSE(Paused());
  Frames(2);
  auto* fresh = engine.find_object_of_type<GameManager>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, gm);
  EXPECT_EQ(fresh->CurrentLevel, 6);
  EXPECT_FALSE(Shown(fresh->PauseDialog));
}

TEST_F(GameplayTest, HomeDoesNotPauseAndTheLevelCanBeLostBehindIt) {
  Load(kDirectLevel);
  // Reaches zero 3 s after the first frame, while the exit dialog is still open.
  gm->LevelTimeSlot[kDirectLevel] = 4;
  Frames(1);
  gm->HomeButton();
  EXPECT_TRUE(Shown(gm->ExitDialog));
  EXPECT_FALSE(Paused());
  Seconds(3.1);
  EXPECT_TRUE(Shown(gm->GameLoseDialog));

  gm->NoButton();
  EXPECT_FALSE(Shown(gm->ExitDialog));
  gm->HomeButton();
  gm->YesButton();
  // The loss had paused the game, so leaving has to restore the time scale for the main menu.
  EXPECT_FALSE(Paused());
  Frames(2);
  EXPECT_EQ(engine.active_scene().name, "Main Menu");
}

TEST_F(GameplayTest, RateAsksForTheRatingPopup) {
  Start(kDirectLevel);
  gm->rate();
  EXPECT_EQ(AdsAsked("Show_Rating"), 1u);
}

}  // namespace
