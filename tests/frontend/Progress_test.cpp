// Progress outlives the process: what one run of the game stores on a data folder is all there
// when the next run starts on the same folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include "torvane_paths.h"

namespace {

namespace fs = std::filesystem;

// The first run: a fresh install that earns cash, unlocks and wins levels, buys the second
// mechanic and confirms it, unlocks episode two and picks a season.
const char* kFirstRun = R"(load Main Menu
frames 1
click FreeCashButton
ads close
load ModeSelection
frames 1
click Canvas/Episode2/Lock
ads close
click SummerButton
load LevelSelection
frames 1
click Canvas/Levels/Content/Level1/Unlock
ads close
click Canvas/Levels/Content/Level1
click SelectButton
wait 0.5
expect-scene CharacterSelection
click FreeCashButton
ads close
click ChangeButton
frames 1
click PurchaseButton
expect-has-key Character2 true
frames 1
click SelectButton
ads close
wait 0.5
expect-scene MainGamePlay
call GameManager.LevelComplete
frames 1
dump
)";

// The second run: the store as found, then the screens built from it.
const char* kSecondRun = R"(dump
expect-int CurrentMoney 150
expect-int SelectedLevel 1
expect-int CurrentCharacter 1
expect-has-key Character2 true
expect-has-key Level1 true
expect-has-key Level2 true
expect-int UnlockEpisodeTwo 1
expect-has-key Mode true
load LevelSelection
frames 1
expect-interactable Canvas/Levels/Content/Level2 true
expect-active Canvas/Levels/Content/Level3/Unlock true
load CharacterSelection
frames 1
expect-text CashText "150"
click ChangeButton
frames 1
expect-text PriceText "0$"
expect-active SelectButton true
load ModeSelection
frames 1
expect-interactable Canvas/Episode2/PlayWinter true
)";

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) / ("torvane-progress-" + std::string(info->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the game binary on the shared data folder; returns its exit status and keeps its output.
  int RunGame(const std::string& name, const std::string& script, bool fresh) {
    fs::path script_file = root_ / (name + ".txt");
    std::ofstream(script_file) << script;
    std::string cmd = "'" + std::string(TORVANE_BINARY) + "' --headless --data-dir '" + (root_ / "data").string() + "'" +
                      (fresh ? " --fresh" : "") + " --script '" + script_file.string() + "' --events '" +
                      (root_ / (name + ".events")).string() + "' > '" + (root_ / (name + ".out")).string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::string& name) {
    std::ifstream in(root_ / (name + ".out"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The store as the run's `dump` saw it (the last one in the run).
  nlohmann::json DumpedStore(const std::string& name) {
    std::ifstream in(root_ / (name + ".events"));
    nlohmann::json store;
    for (std::string line; std::getline(in, line);) {
      nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
      if (e.is_object() && e.value("kind", "") == "dump") store = e["fields"]["store"];
    }
    return store;
  }

  fs::path root_;
};

TEST_F(Progress, EverythingStoredInOneRunIsThereInTheNext) {
  ASSERT_EQ(RunGame("first", kFirstRun, true), 0) << Output("first");
  nlohmann::json before = DumpedStore("first");
  ASSERT_TRUE(before.is_object()) << "the first run dumped no store";
  for (const char* key : {"CurrentMoney", "CurrentCharacter", "Character2", "SelectedLevel", "Level1", "Level2",
                          "Mode", "UnlockEpisodeTwo"})
    EXPECT_TRUE(before.contains(key)) << key << " was not stored by the first run";

  ASSERT_EQ(RunGame("second", kSecondRun, false), 0) << Output("second");
  // The ad bootstrap rewrites its own keys at every launch; everything else must come back as left.
  nlohmann::json after = DumpedStore("second");
  for (const char* key : {"banner", "Hbanner", "2ads", "refresh", "disapleit", "IsFamily", "AmazonAds", "Show_Ads"}) {
    before.erase(key);
    after.erase(key);
  }
  EXPECT_EQ(after, before) << "every key and value survives the restart";
}

}  // namespace
