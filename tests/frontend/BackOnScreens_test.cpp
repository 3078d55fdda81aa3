// The back key on the menu screens: every screen has a way back, and the main menu asks first.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "platform/services/device.h"

namespace {

class BackOnScreens : public FrontendTest {
 protected:
  void Back() {
    engine.input().back_pressed = true;
    Frames(1);
  }
};

struct ScreenCase {
  const char* name;
  const char* scene;
  const char* back_to;
};

class BackLeavesTheScreen : public BackOnScreens, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(BackLeavesTheScreen, ToTheScreenItsBackButtonLeadsTo) {
  Open(GetParam().scene);
  Back();
  EXPECT_TRUE(RunUntilScene(GetParam().back_to)) << "still on " << engine.active_scene().name;
}

INSTANTIATE_TEST_SUITE_P(Screens, BackLeavesTheScreen,
                         ::testing::Values(ScreenCase{"LevelSelection", "LevelSelection", "Main Menu"},
                                           ScreenCase{"CharacterSelection", "CharacterSelection", "LevelSelection"},
                                           ScreenCase{"ModeSelection", "ModeSelection", "Main Menu"},
                                           // Modes, then episode one: the "Coming soon" page.
                                           ScreenCase{"ComingSoon", "CharacterCustomization", "Main Menu"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second press while the screen is already on its way (loading panel up) starts nothing more.
TEST_F(BackOnScreens, APressWhileLeavingIsIgnored) {
  Open("LevelSelection");
  Back();
  engine.events().clear();
  Back();
  EXPECT_TRUE(engine.events().of_kind("button click").empty());
  EXPECT_TRUE(RunUntilScene("Main Menu"));
}

TEST_F(BackOnScreens, TheMainMenuAsksBeforeQuitting) {
  Open("Main Menu");
  Back();
  EXPECT_TRUE(Shown("Canvas/QuitDialog"));
  EXPECT_FALSE(engine.device().quit_requested());
  Back();
  EXPECT_FALSE(Shown("Canvas/QuitDialog")) << "back again keeps playing";
  Back();
  Click("Canvas/QuitDialog/No");
  EXPECT_FALSE(Shown("Canvas/QuitDialog"));
  Back();
  Click("Canvas/QuitDialog/Yes");
  EXPECT_TRUE(engine.device().quit_requested());
}

}  // namespace
