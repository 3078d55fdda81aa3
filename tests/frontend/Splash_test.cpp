// The launch screen hands over to the main menu after ten seconds of game time.
#include <gtest/gtest.h>

#include "FrontendFixture.h"

namespace {

using SplashScreen = FrontendTest;

TEST_F(SplashScreen, LoadsTheMainMenuAfterTenSecondsOfGameTime) {
  ASSERT_EQ(engine.build_index_of("Splash"), 0) << "the splash is the launch scene";
  Open("Splash");
  Seconds(9.9);
  EXPECT_EQ(engine.active_scene().name, "Splash");
  EXPECT_TRUE(RunUntilScene("Main Menu", 12));
}

TEST_F(SplashScreen, StaysWhileTheGameIsPaused) {
  Open("Splash");
  engine.set_time_scale(0);
  Seconds(30);
  EXPECT_EQ(engine.active_scene().name, "Splash");
}

}  // namespace
