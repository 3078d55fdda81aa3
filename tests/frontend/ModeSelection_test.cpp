// The mode screen: the app-wide sound switch, the one-way episode-two unlock, the stored mode.
#include <gtest/gtest.h>

#include <optional>

#include "FrontendFixture.h"
#include "platform/standins/ad_mediation.h"
#include "shared/SettingsKeys.h"

namespace {

// The volume suite stores a switch value, opens the mode screen and reads the engine's listener
// volume, there and after a scene change. The episode tests compare the store with the state of
// the lock and buttons, either after reopening the screen or straight after a press.
struct VolumeCase {
  std::optional<int> stored;
  float volume;
};

class ModeVolume : public FrontendTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(ModeVolume, OnlyAStoredOneKeepsTheSoundOn) {
  // Half volume is neither expected result, so the test passes only if opening the screen sets the
  // volume itself.
  engine.set_listener_volume(0.5f);
  if (GetParam().stored) store().set_int(SettingsKeys::Volume_, *GetParam().stored);
  Open("ModeSelection");
  EXPECT_EQ(engine.listener_volume(), GetParam().volume);
  // It stays in force after the screen is gone.
  ASSERT_TRUE(engine.load_scene_now("Main Menu"));
  engine.step(kFrame);
  EXPECT_EQ(engine.listener_volume(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(ModeSelection, ModeVolume,
                         ::testing::Values(VolumeCase{std::nullopt, 0.0f}, VolumeCase{0, 0.0f}, VolumeCase{1, 1.0f},
                                           VolumeCase{2, 0.0f}));

class ModeScreen : public FrontendTest {
 protected:
  // The lock must be the opposite of both buttons, so a half-applied unlock fails.
  void ExpectEpisodeTwo(bool unlocked) {
    EXPECT_EQ(Interactable("Canvas/Episode2"), unlocked);
    EXPECT_EQ(Shown("Canvas/Episode2/#2"), !unlocked) << "the lock";
    EXPECT_EQ(Interactable("Canvas/Episode2/#3"), unlocked) << "the play button";
  }
};

TEST_F(ModeScreen, EpisodeTwoOpensAtStartOnlyWhenStoredAsOne) {
  Open("ModeSelection");
  ExpectEpisodeTwo(false);
  // A 2 shows that being nonzero is not enough. The screen is opened again after each write, since
  // the stored value is applied at the start.
  store().set_int(SettingsKeys::UnlockEpisodeTwo, 2);
  Open("ModeSelection");
  ExpectEpisodeTwo(false);
  store().set_int(SettingsKeys::UnlockEpisodeTwo, 1);
  Open("ModeSelection");
  ExpectEpisodeTwo(true);
}

TEST_F(ModeScreen, WatchingToUnlockStoresItAndOpensAtOnceWithoutAnAd) {
  Open("ModeSelection");
  // No ad is closed and the screen is not reopened before the checks, so the unlock must come from
  // the press itself.
  Click("Canvas/Episode2/Lock");
  EXPECT_EQ(store().get_int(SettingsKeys::UnlockEpisodeTwo), 1);
  ExpectEpisodeTwo(true);
}

TEST_F(ModeScreen, ASeasonIsStoredAsTextBeforeCustomizationLoads) {
  Open("ModeSelection");
  Click("Canvas/Episode2/Lock");
  engine.service<platform::AdMediation>().close();  // the unlock's ad holds the game until closed
  Click("Canvas/Episode2/PlayWinter");
  // This is read before the next scene is awaited, so the mode must already be stored at the
  // press.
  EXPECT_EQ(store().get_string(SettingsKeys::Mode), "Winter");
  EXPECT_TRUE(RunUntilScene("CharacterCustomization"));
  // Customization is outside the game; its one button leads home.
  engine.step(kFrame);
  Click("Canvas/BackButton");
  EXPECT_TRUE(RunUntilScene("Main Menu", 3));
}

}  // namespace
