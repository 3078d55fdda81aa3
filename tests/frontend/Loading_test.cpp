// The loading display: the 0.9 scaling and rounding, and each screen's panel, wait and slider.
#include "frontend/Loading.h"

#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "frontend/LevelSelection.h"
#include "platform/ui/ui.h"

namespace {

// A progress value as the engine reports it and the label it should produce.
struct PercentCase {
  float reported;
  const char* shown;
};

class LoadingPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(LoadingPercent, ScalesBy0point9AndRounds) {
  EXPECT_EQ(LoadingPercentText(LoadingFraction(GetParam().reported)), GetParam().shown);
}

// 0.45 / 0.9 is 0.5, shown as 50%; 0.8 / 0.9 is about 0.889 and rounds to 89%; 0.004 / 0.9 is
// about 0.0044, which rounds down to 0%. Reports above 0.9 would pass 1 and are held at 100%.
INSTANTIATE_TEST_SUITE_P(Loading, LoadingPercent,
                         ::testing::Values(PercentCase{0.0f, "0%"}, PercentCase{0.45f, "50%"},
                                           PercentCase{0.004f, "0%"}, PercentCase{0.8f, "89%"},
                                           PercentCase{0.9f, "100%"}, PercentCase{0.95f, "100%"},
                                           PercentCase{1.0f, "100%"}));

using LoadingScreens = FrontendTest;

TEST_F(LoadingScreens, ModeScreenShowsItsPanelWaitsThenDrivesSliderAndLabel) {
  Open("ModeSelection");
  auto* slider = Get<platform::Slider>("Canvas/Loading/LoadingSlider");
  ASSERT_FALSE(Shown("Canvas/Loading"));

  Click("Canvas/BackButton");
  EXPECT_TRUE(Shown("Canvas/Loading")) << "the mode screen's sequence shows its own panel";
  // 84 frames, a tenth of a second short of the wait, so the screen must still be there with its
  // label untouched.
  Seconds(1.4);
  EXPECT_EQ(engine.active_scene().name, "ModeSelection");
  EXPECT_EQ(TextOf("Canvas/Loading/LoadingText"), "0%") << "nothing is loading during the 1.5 s wait";

  // Follow the display frame by frame until the main menu replaces the screen.
  bool saw_progress = false;
  // The limit of 300 frames, five seconds of game time, ends the loop if the main menu does not
  // come.
  for (int i = 0; i < 300 && engine.active_scene().name == "ModeSelection"; ++i) {
    engine.step(kFrame);
    // Leaves before the label or slider is touched: once the scene has been replaced, the slider
    // pointer belongs to the old one.
    if (engine.active_scene().name != "ModeSelection") break;
    std::string shown = TextOf("Canvas/Loading/LoadingText");
    EXPECT_EQ(shown, LoadingPercentText(slider->value())) << "slider and label show the same fraction";
    // Slider and label would also agree if both stayed at zero, so the label has to move off "0%"
    // at least once.
    saw_progress = saw_progress || shown != "0%";
  }
  EXPECT_TRUE(saw_progress);
  EXPECT_EQ(engine.active_scene().name, "Main Menu");
}

TEST_F(LoadingScreens, ALoadAlreadyCompleteShowsNoPercentage) {
  // A scene outside the build list fails at once, so its load is done before the first display.
  Open("LevelSelection");
  auto* label = Get<platform::Text>("Canvas/Loading/LoadingText");
  // Emptied beforehand, so that any percentage written by the sequence would be seen.
  label->set_text("");
  LevelSelection* screen = LevelSelection::instance;
  ASSERT_NE(screen, nullptr);
  // Starts the loading sequence directly on the screen, as no button there leads to a scene that
  // does not exist.
  platform::SequenceHandle run = screen->start_sequence(screen->Loading("NoSuchScene"));
  Frames(3);
  EXPECT_TRUE(run.is_done());
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(engine.active_scene().name, "LevelSelection");
}

// With game time stopped, 300 frames pass without using up any of the 1.5 second wait. Setting the
// scale back to 1 lets the same wait run out, with no second press.
TEST_F(LoadingScreens, WaitsRunOnGameTimeSoAPausedScreenStays) {
  Open("ModeSelection");
  engine.set_time_scale(0);
  Click("Canvas/BackButton");
  Seconds(5);
  EXPECT_EQ(engine.active_scene().name, "ModeSelection");
  engine.set_time_scale(1);
  EXPECT_TRUE(RunUntilScene("Main Menu"));
}

// Per screen: the button, whether the panel shows at the press, and the wait before loading.
struct ScreenCase {
  const char* scene;
  const char* button;
  const char* next_scene;
  // Game time between the press and the start of the load; 0.0 means the load starts without a
  // wait.
  double wait_seconds;
};

class LoadingWait : public FrontendTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LoadingWait, PanelAtThePressAndTheScreensWaitBeforeLoading) {
  const ScreenCase& c = GetParam();
  Open(c.scene);
  Click(std::string("Canvas/") + c.button);
  EXPECT_TRUE(Shown("Canvas/Loading"));
  int frames = 0;
  // Counts frames until the scene changes. The cap of 600, ten seconds, makes a screen that does
  // not leave fail the checks below instead of hanging the test.
  while (engine.active_scene().name == c.scene && frames < 600) {
    engine.step(kFrame);
    ++frames;
  }
  EXPECT_EQ(engine.active_scene().name, c.next_scene);
  double seconds = frames * kFrame;
  EXPECT_GE(seconds, c.wait_seconds);
  // Half a second is the room left for the load: with a wait of 1.5 the change must come before
  // 2.0 seconds, and with no wait before 0.5.
  EXPECT_LT(seconds, c.wait_seconds + 0.5) << "a background load takes a few frames, not more";
}

INSTANTIATE_TEST_SUITE_P(Loading, LoadingWait,
                         ::testing::Values(ScreenCase{"Main Menu", "PlayButton", "LevelSelection", 1.5},
                                           ScreenCase{"LevelSelection", "BackButton", "Main Menu", 0.0},
                                           ScreenCase{"CharacterSelection", "BackButton", "LevelSelection", 0.0}),
                         [](const auto& info) {
                           // Test names cannot contain spaces, so "Main Menu" with "PlayButton"
                           // becomes "Main_Menu_PlayButton".
                           std::string n = std::string(info.param.scene) + "_" + info.param.button;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// Unlike the mode screen, which stays put while time is stopped, this one restores the scale in
// the press itself, so the way back works from a paused state.
TEST_F(LoadingScreens, CharacterSelectionResetsAPausedTimeScale) {
  Open("CharacterSelection");
  engine.set_time_scale(0);
  Click("Canvas/BackButton");
  EXPECT_EQ(engine.time_scale(), 1.0f);
  EXPECT_TRUE(RunUntilScene("LevelSelection"));
}

}  // namespace
