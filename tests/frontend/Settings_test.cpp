// The settings screen and the options behind it: each change stored and applied to the engine's
// settings at once, bad stored values back to their defaults with one line, the options kept
// across a restart, the back key through its pages, and a reset of progress only when confirmed.
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FrontendFixture.h"
#include "frontend/GameOptions.h"
#include "frontend/SettingsMenu.h"
#include "platform/core/log.h"
#include "shared/SettingsKeys.h"

namespace {

namespace fs = std::filesystem;

// The fixture opens the main menu and then the settings panel, so its tests begin with the panel
// showing. They press buttons and compare three places that must agree: the stored option, the
// engine setting derived from it and the label. The tests outside this fixture read and write
// options without the screen, one of them through a database file opened twice.
class SettingsScreen : public FrontendTest {
 protected:
  void SetUp() override {
    Open("Main Menu");
    Click("SettingsCanvas/SettingsButton");
    menu = Get<SettingsMenu>("SettingsCanvas/SettingsPanel");
  }
  // This hides the base fixture's Click, requires the button to accept the press and runs one
  // frame. A failed ASSERT leaves only this helper; the calling test goes on.
  void Click(const std::string& path) {
    auto* b = Get<platform::Button>(path);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->click()) << path << " did not click";
    Frames(1);
  }
  const platform::Settings& settings() { return engine.service<platform::Settings>(); }
  SettingsMenu* menu = nullptr;
};

TEST_F(SettingsScreen, EachButtonStoresItsOptionAndAppliesItAtOnce) {
  struct Case {
    const char* button;
    const char* key;
    int stored;
    const char* setting;
    // Volumes are stored as percentages and applied as fractions, so 60 becomes 0.6; switches
    // count as 1 or 0.
    double applied;
    const char* value_path;
    const char* shows;
  };
  // The rows share one screen and depend on their order. Effects fall from 100 to 90, return to
  // 100 and stay there on the second press up. Switching speech off applies 0 although its volume
  // was just stored as 90. Quality goes from 0 through 1, 2 and 3 back to 0, so moving or removing
  // a row changes what later rows find.
  const std::vector<Case> cases = {
      {"MusicDown", GameOptions::MusicVolume, 60, "audio.music_volume", 0.6, "MusicValue", "60%"},
      {"EffectsDown", GameOptions::EffectsVolume, 90, "audio.effects_volume", 0.9, "EffectsValue", "90%"},
      {"EffectsUp", GameOptions::EffectsVolume, 100, "audio.effects_volume", 1.0, "EffectsValue", "100%"},
      {"EffectsUp", GameOptions::EffectsVolume, 100, "audio.effects_volume", 1.0, "EffectsValue", "100%"},
      {"SpeechVolumeDown", GameOptions::SpeechVolume, 90, "audio.speech_volume", 0.9, "SpeechVolumeValue", "90%"},
      {"SpeechValue", GameOptions::Speech, 0, "audio.speech_volume", 0.0, "SpeechValue/Label", "Off"},
      {"SubtitleSizeValue", GameOptions::SubtitleSize, 2, "ui.subtitle_scale", 1.3, "SubtitleSizeValue/Label", "Large"},
      {"QualityValue", GameOptions::Quality, 1, "shell.render_scale", 0.6, "QualityValue/Label", "Low"},
      {"QualityValue", GameOptions::Quality, 2, "shell.shadow_map_size", 1024, "QualityValue/Label", "Medium"},
      {"QualityValue", GameOptions::Quality, 3, "shell.msaa", 4, "QualityValue/Label", "High"},
      {"QualityValue", GameOptions::Quality, 0, "shell.shadows", 1, "QualityValue/Label", "Auto"},
      {"FullscreenValue", GameOptions::Fullscreen, 1, "shell.fullscreen", 1, "FullscreenValue/Label", "On"},
      {"VibrationValue", GameOptions::Vibration, 0, "device.vibration", 0, "VibrationValue/Label", "Off"},
  };
  const std::string panel = "SettingsCanvas/SettingsPanel/";
  for (const Case& c : cases) {
    Click(panel + c.button);
    EXPECT_EQ(store().get_int(c.key), c.stored) << c.button;
    const nlohmann::json* v = settings().get(c.setting);
    ASSERT_NE(v, nullptr) << c.setting;
    // A JSON boolean cannot be read as a double and would throw, so it is turned into 1 or 0
    // first.
    EXPECT_NEAR(v->is_boolean() ? (v->get<bool>() ? 1.0 : 0.0) : v->get<double>(), c.applied, 1e-6) << c.button;
    EXPECT_EQ(TextOf(panel + c.value_path), c.shows) << c.button;
  }
  // Graphics "Low" turned the shadows off on the way round.
  EXPECT_TRUE(settings().get_bool("shell.shadows", false));
}

TEST_F(SettingsScreen, BackClosesTheOpenPageFirstThenTheScreen) {
  Click("SettingsCanvas/SettingsPanel/ControlsButton");
  ASSERT_TRUE(Obj("SettingsCanvas/SettingsPanel/ControlsPage")->active_in_hierarchy());
  // Each call closes one layer and returns true: first the page, with the panel left active, then
  // the panel.
  EXPECT_TRUE(SettingsMenu::back(engine));
  EXPECT_FALSE(Obj("SettingsCanvas/SettingsPanel/ControlsPage")->active_self());
  EXPECT_TRUE(Obj("SettingsCanvas/SettingsPanel")->active_self());
  EXPECT_TRUE(SettingsMenu::back(engine));
  EXPECT_FALSE(Obj("SettingsCanvas/SettingsPanel")->active_self());
  EXPECT_FALSE(SettingsMenu::back(engine));  // nothing open: the press is for the layers below
}

TEST_F(SettingsScreen, ProgressIsResetOnlyWhenConfirmed) {
  store().set_int(SettingsKeys::CurrentMoney, 900);
  store().set_int(SettingsKeys::LevelKey(4), 1);
  store().set_string(SettingsKeys::Character2, SettingsKeys::kPurchased);
  store().set_int(GameOptions::MusicVolume, 30);
  Click("SettingsCanvas/SettingsPanel/ResetButton");
  // Refusing comes first on the same data, so the later removal can only come from the
  // confirmation.
  Click("SettingsCanvas/SettingsPanel/ResetConfirm/ResetNo");
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), 900);
  Click("SettingsCanvas/SettingsPanel/ResetButton");
  Click("SettingsCanvas/SettingsPanel/ResetConfirm/ResetYes");
  // The reset must remove the keys, not write zeros. The main menu seeds 50 only when the money
  // key is missing, so a stored 0 would leave the player with nothing.
  for (const std::string& key :
       {std::string(SettingsKeys::CurrentMoney), SettingsKeys::LevelKey(4), std::string(SettingsKeys::Character2)})
    EXPECT_FALSE(store().has_key(key)) << key;
  EXPECT_EQ(store().get_int(GameOptions::MusicVolume), 30);  // options are not progress
  EXPECT_FALSE(Obj("SettingsCanvas/SettingsPanel/ResetConfirm")->active_self());
}

TEST_F(FrontendTest, BadStoredOptionsFallBackToTheirDefaultsWithOneLine) {
  struct Case {
    const char* key;
    int stored;
    int read;
  };
  // Music at 250 or -5 reads as 70, quality 9 as 0 and subtitles 2 as 1. The last two rows hold
  // valid values, which must come back unchanged.
  const std::vector<Case> cases = {{GameOptions::MusicVolume, 250, 70}, {GameOptions::MusicVolume, -5, 70},
                                   {GameOptions::Quality, 9, 0},        {GameOptions::Subtitles, 2, 1},
                                   {GameOptions::SubtitleSize, 1, 1},   {GameOptions::EffectsVolume, 40, 40}};
  for (const Case& c : cases) {
    store().set_int(c.key, c.stored);
    EXPECT_EQ(GameOptions::get(engine, c.key), c.read) << c.key << " = " << c.stored;
  }
  // Quality still had its bad value when the loop read it, so this second read checks that the
  // warning is not repeated.
  GameOptions::get(engine, GameOptions::Quality);
  size_t lines = 0;
  for (const auto& line : engine.log().lines())
    if (line.text.find("options: " + std::string(GameOptions::Quality) + " holds 9") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1u);
}

// Through the real store file: a second start finds the options and applies them before its
// first frame.
TEST(GameOptionsStore, OptionsSurviveARestart) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("torvane-options-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "settings.db").string();
  {
    // The block stands for one run of the game: at its end the engine and the store are destroyed,
    // so the second block has only the file to start from.
    platform::Log log;
    auto store = platform::SqliteSettingsStore::open(file, log);
    ASSERT_NE(store, nullptr);
    platform::Engine engine;
    engine.set_store(store.get());
    GameOptions::set(engine, GameOptions::MusicVolume, 20);
    // Quality 1 is "Low", which turns shadows off; the second run looks for that effect, not for
    // the stored number.
    GameOptions::set(engine, GameOptions::Quality, 1);
    engine.set_store(nullptr);
  }
  {
    platform::Log log;
    auto store = platform::SqliteSettingsStore::open(file, log);
    ASSERT_NE(store, nullptr);
    // This engine never had the options set on it, so the values below must come from the store.
    platform::Engine engine;
    engine.set_store(store.get());
    engine.step(1.0 / 60);  // the resident applier's start
    const auto& s = engine.service<platform::Settings>();
    // The fallbacks here and on the next check differ from the expected values, so a setting that
    // was never applied fails. The stored 20 must arrive as 0.2.
    EXPECT_DOUBLE_EQ(s.get_double("audio.music_volume", -1), 0.2);
    EXPECT_FALSE(s.get_bool("shell.shadows", true));
    engine.set_store(nullptr);
  }
  // Both stores are gone by now, so the folder is removed after the database has been let go.
  fs::remove_all(dir);
}

}  // namespace
