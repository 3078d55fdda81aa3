// Screens with a file missing from the game's assets: a scene that will not load ends its loading
// screen and leaves the player where they were; one missing preview picture costs only that level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/LevelSelection.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "torvane_paths.h"

namespace {

namespace fs = std::filesystem;
// Each test builds a temporary asset folder of links that lacks one file, starts an engine on it
// and steps frames by hand. The folder object is declared before the engine, so it is destroyed
// after it and the assets stay readable for the engine's whole life. The tests then press buttons
// or call the screen directly, and check the scene, the log and the images.
constexpr double kFrame = 1.0 / 60;

// The game's assets as links, with one file of one folder left out.
struct AssetsWithout {
  fs::path root;
  // The named top-level folder becomes a real directory with one link per entry, because leaving a
  // file out of a linked directory would mean deleting it from the real assets. Names must match
  // exactly: if none does, nothing is left out and no error is raised.
  AssetsWithout(const std::string& folder, const std::string& file) {
    // mkdtemp replaces the six X's in place, so the template must be a writable array, not a
    // literal.
    char tmpl[] = "/tmp/torvane-missing-XXXXXX";
    root = mkdtemp(tmpl);
    for (const auto& entry : fs::directory_iterator(TORVANE_ASSET_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name != folder) {
        fs::create_directory_symlink(entry.path(), root / name);
        continue;
      }
      fs::create_directory(root / name);
      for (const auto& inner : fs::directory_iterator(entry.path()))
        if (inner.path().filename() != file) fs::create_symlink(inner.path(), root / name / inner.path().filename());
    }
  }
  // remove_all deletes symbolic links without following them, so the real assets stay.
  ~AssetsWithout() { fs::remove_all(root); }
  platform::EngineConfig config() const {
    platform::EngineConfig c;
    c.asset_dir = root.string();
    return c;
  }
};

struct MissingScene {
  const char* screen;
  const char* button;
  const char* missing;  // the scene the button loads
};

class MissingSceneFile : public ::testing::TestWithParam<MissingScene> {};

TEST_P(MissingSceneFile, LoadingEndsAndThePlayerStaysOnTheScreen) {
  const MissingScene& c = GetParam();
  AssetsWithout assets("scenes", std::string(c.missing) + ".json");
  platform::Engine engine(assets.config());
  platform::MemorySettingsStore store;
  engine.set_store(&store);
  ASSERT_TRUE(engine.load_scene_now(c.screen));
  engine.step(kFrame);

  auto* button = engine.find_any(std::string("Canvas/") + c.button)->get_component<platform::Button>();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->click());
  // 300 frames of 1/60 second give the loading screen five seconds of game time to give up.
  for (int i = 0; i < 300; ++i) engine.step(kFrame);

  EXPECT_EQ(engine.active_scene().name, c.screen);
  EXPECT_FALSE(engine.find_any("Canvas/Loading")->active_self()) << "the loading panel must not stay for good";
  EXPECT_TRUE(engine.log().contains(std::string("Loading: scene \"") + c.missing + "\" could not be loaded"));
  EXPECT_TRUE(engine.log().contains(std::string(c.missing) + ".json")) << "the log names the missing file";
  // The player goes on: the same button works again (and fails as cleanly).
  EXPECT_TRUE(button->click());
  for (int i = 0; i < 300; ++i) engine.step(kFrame);
  EXPECT_EQ(engine.active_scene().name, c.screen);
  // The store was declared after the engine and is destroyed first, so it is detached before the
  // engine could keep a dangling pointer.
  engine.set_store(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, MissingSceneFile,
                         ::testing::Values(MissingScene{"Main Menu", "PlayButton", "LevelSelection"},
                                           MissingScene{"LevelSelection", "BackButton", "Main Menu"},
                                           MissingScene{"CharacterSelection", "BackButton", "LevelSelection"},
                                           MissingScene{"ModeSelection", "BackButton", "Main Menu"}),
                         [](const auto& info) {
                           // Test names may not contain spaces, so "Main Menu" with "PlayButton"
                           // becomes "Main_Menu_PlayButton".
                           std::string n = std::string(info.param.screen) + "_" + info.param.button;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(MissingPreviewPicture, OnlyThatLevelGoesWithoutItsPicture) {
  AssetsWithout assets("sprites", "LevelPreview3.png");
  platform::Engine engine(assets.config());
  platform::MemorySettingsStore store;
  engine.set_store(&store);
  ASSERT_TRUE(engine.load_scene_now("LevelSelection"));
  engine.step(kFrame);
  std::string errors;
  for (const auto& l : engine.load_errors()) errors += l + "\n";
  // The index in the message counts from zero, so element 3 is the fourth entry and matches the 3
  // in the file name.
  EXPECT_NE(errors.find("LevelSelection.DescImages: element 3:"), std::string::npos) << errors;

  LevelSelection* screen = LevelSelection::instance;
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->DescImages.size(), 10u);
  // Comparing two booleans checks both directions: entry 3 must be null and the other nine must
  // not be.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(screen->DescImages[i] == nullptr, i == 3) << "level " << i;
  auto* full = engine.find_any("Canvas/FullImage")->get_component<platform::Image>();
  screen->PlayLevel(2);
  EXPECT_NE(full->sprite, nullptr);
  // Level 2 has just put a picture in the image, so this call must clear it; skipping the null
  // entry would leave level 2's picture showing.
  screen->PlayLevel(3);
  EXPECT_EQ(full->sprite, nullptr);
  engine.set_store(nullptr);
}

}  // namespace
