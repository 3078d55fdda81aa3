// The headless runner as a process: failing expectations fail the run and name the line.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "RunTorvane.h"
#include "analytics/RecordingServer.h"
#include "app/script.h"

namespace {

using Result = RunResult;

// Puts the headless flag ahead of the caller's options. The options come as one string, and the
// callers put the spaces between them.
Result run(const std::string& args) {
  return RunTorvane("--headless " + args);
}

// Gives a test a folder of its own for scripts, data and logs; the test removes it on its last
// line.
std::string temp_dir() {
  return MakeTempDir("torvane-runner");
}

// An include name longer than a file name may be (255 bytes).
const std::string kLongIncludeText = "include " + std::string(300, 'a') + ".txt";
// FailingCase holds plain pointers, so the text must live in the string above for as long as the
// table is used. The name is 300 + 4 = 304 bytes long.
const char* const kLongInclude = kLongIncludeText.c_str();

// One script line that must fail. The name becomes the end of the test's name, so it must be
// unique and made of letters and digits; the message need only be a part of the output, so it can
// leave out the varying end.
struct FailingCase {
  const char* name;
  const char* line;
  const char* message;
};

class RunnerFailures : public ::testing::TestWithParam<FailingCase> {};

TEST_P(RunnerFailures, StopsAtTheLineWithAMessage) {
  std::string dir = temp_dir();
  std::string script = dir + "/s.txt";
  std::ofstream(script) << "load EngineTest\nframes 1\n" << GetParam().line << "\necho never\n";
  Result r = run("--data-dir " + dir + " --script " + script);
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("s.txt:3:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
  // The echo's word may appear only if the script went on after the failure, so no case may use
  // "never" in its line or its message.
  EXPECT_EQ(r.output.find("never"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// The cases rest on the state of EngineTest after one frame: the label reads "ready", Hidden is
// inactive, Btn is interactable and the probe's counter is 0. Number cases cover both ends of a
// range and what a parser may let through: 1e309 is more than a double can hold,
// 99999999999999999999 more than 64 bits can, "2s" starts with a good number, and 216001 is one
// above the limit. The last case passes bytes that are not UTF-8, and the failure must still be
// reported with the actual value.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerFailures,
    ::testing::Values(
        FailingCase{"Text", "expect-text Canvas/Label \"nope\"", "expected \"nope\", got \"ready\""},
        FailingCase{"Active", "expect-active Canvas/Hidden true", "expected true, got false"},
        FailingCase{"Interactable", "expect-interactable Canvas/Btn false", "expected false, got true"},
        FailingCase{"Int", "expect-int CurrentMoney 5", "expected 5, got 0"},
        FailingCase{"HasKey", "expect-has-key Nope true", "key is missing"},
        FailingCase{"Field", "expect-field EngineTestProbe.counter 9", "expected 9, got 0"},
        FailingCase{"Scene", "expect-scene Main Menu", "active scene is \"EngineTest\""},
        FailingCase{"ClickInactive", "click Canvas/Hidden", "is not active"},
        FailingCase{"ClickLocked", "click Canvas/Locked", "is not interactable"},
        FailingCase{"UnknownTarget", "click Canvas/Nothing", "no object \"Canvas/Nothing\""},
        FailingCase{"UnknownCommand", "jump 3", "unknown command \"jump\""},
        FailingCase{"GuiMissing", "gui-click Goodbye", "no GUI button \"Goodbye\""},
        FailingCase{"DisabledZone", "enter-first Off", "no active \"Off\" with an enabled collider"},
        // Faulty numbers, names and text end the script at their line like any failing step.
        FailingCase{"WaitNotANumber", "wait abc", "expected a number of seconds from 0 to 3600, got \"abc\""},
        FailingCase{"WaitOverflows", "wait 1e309", "expected a number of seconds from 0 to 3600, got \"1e309\""},
        FailingCase{"WaitNegative", "wait -1", "expected a number of seconds from 0 to 3600"},
        FailingCase{"WaitNotFinite", "wait inf", "expected a number of seconds from 0 to 3600"},
        FailingCase{"WaitTrailingText", "wait 2s", "expected a number of seconds from 0 to 3600, got \"2s\""},
        FailingCase{"FramesNotANumber", "frames x", "expected a whole number of frames from 0 to 216000, got \"x\""},
        FailingCase{"FramesOverflow", "frames 99999999999999999999", "expected a whole number of frames"},
        FailingCase{"FramesTooMany", "frames 216001", "expected a whole number of frames from 0 to 216000"},
        FailingCase{"TargetHugeIndex", "click #99999999999999999999", "no object \"#99999999999999999999\""},
        FailingCase{"IncludeNameTooLong", kLongInclude, "File name too long"},
        FailingCase{"IncludeFolder", "include /", "/: not a readable file"},
        FailingCase{"IncludeMissing", "include nope.txt", "nope.txt: not a readable file"},
        FailingCase{"MoveAxisOutOfRange", "move 2 0 1", "expected a number from -1 to 1, got \"2\""},
        FailingCase{"MoveSecondsMissing", "move 0 1", "needs 3 arguments"},
        FailingCase{"PositionOff", "expect-position Canvas/Label 500 0 0 0.5", "m away"},
        FailingCase{"InViewWrong", "expect-in-view Canvas/Label false", "Canvas/Label is in view of Main Camera"},
        FailingCase{"ExpectFieldNotUtf8", "expect-field EngineTestProbe.counter \"\xff\xfe\"", "got 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The second script sets nothing itself, so its expectations pass only if the first process had
// its values on disk when it ended.
TEST(Runner, StorePersistsAcrossProcessesOnOneDataFolder) {
  std::string dir = temp_dir();
  std::ofstream(dir + "/a.txt") << "load EngineTest\nset-int SelectedLevel 3\nset-string Character2 Purchased\n";
  std::ofstream(dir + "/b.txt") << "load EngineTest\nexpect-int SelectedLevel 3\nexpect-has-key Character2 true\n";
  EXPECT_EQ(run("--data-dir " + dir + " --script " + dir + "/a.txt").status, 0);
  Result r = run("--data-dir " + dir + " --script " + dir + "/b.txt");
  EXPECT_EQ(r.status, 0) << r.output;
  std::filesystem::remove_all(dir);
}

TEST(Runner, EventLogHasOneJsonObjectPerLine) {
  std::string dir = temp_dir();
  std::ofstream(dir + "/a.txt") << "load EngineTest\nclick Canvas/Btn\nset-int K 1\nwait 0.1\n";
  Result r = run("--data-dir " + dir + " --script " + dir + "/a.txt --events " + dir + "/e.jsonl");
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dir + "/e.jsonl");
  std::string line;
  std::set<std::string> kinds;
  while (std::getline(in, line)) {
    // A line that holds less or more than one JSON value makes the parse throw, which fails the
    // test.
    auto j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("frame") && j.contains("time") && j.contains("kind") && j.contains("fields"));
    kinds.insert(j["kind"].get<std::string>());
  }
  // Only these kinds are required; the log may hold others.
  for (const char* k : {"scene activated", "button click", "settings write", "ui text changed"})
    EXPECT_TRUE(kinds.count(k)) << k;
  std::filesystem::remove_all(dir);
}

// Reads in binary so that PNG bytes pass unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A run's events without the run's own folder in them.
std::vector<nlohmann::json> game_events(const std::string& path, const std::string& dir) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // Replaces in the raw line before parsing, which reaches the path in any field however deeply
    // nested. The search starts over after each replacement and ends when the folder no longer
    // occurs, so dir must not be empty.
    for (size_t at; (at = line.find(dir)) != std::string::npos;) line.replace(at, dir.size(), "DIR");
    out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

// Keeps every core of the machine busy while it lives.
class BusyMachine {
 public:
  // hardware_concurrency may return 0 when the count is unknown, so at least two threads are
  // started.
  BusyMachine() {
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      threads_.emplace_back([this] {
        // The volatile counter keeps the compiler from dropping the empty work. Relaxed order is
        // enough, as the flag guards no other data.
        for (volatile unsigned long n = 0; !stop_.load(std::memory_order_relaxed);) n = n + 1;
      });
  }
  // The threads read stop_ through this object, so all are joined before any member goes;
  // destroying a thread that is still joinable would end the process.
  ~BusyMachine() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The main menu's cross-promotion panel on a local server, played twice: once at ease, once with
// every answer a third of a second late and every core busy. The downloads, cache writes, decodes
// and the descriptor's parse take a different real time in each, and the frame and game time at
// which each lands, and so every event, must not.
TEST(Runner, PromoRunGivesTheSameEventsAtAnyLoad) {
  RecordingServer server;
  std::string descriptor = file_text(std::string(TORVANE_ASSET_DIR) + "/promo/moreapps.json");
  const std::string demo_base = "http://127.0.0.1:8765";
  // Points each link in the descriptor at the local server, so the icons are fetched from there
  // and can be delayed and counted.
  for (size_t at; (at = descriptor.find(demo_base)) != std::string::npos;)
    descriptor.replace(at, demo_base.size(), server.base());
  server.serve("/moreapps.json", descriptor, "application/json");
  for (const char* icon : {"tyre-town", "cafe-racer", "bus-depot"})
    server.serve(std::string("/icons/") + icon + ".png",
                 file_text(std::string(TORVANE_ASSET_DIR) + "/promo/icons/" + icon + ".png"), "image/png");
  // The config below names this server as the analytics collector too, so its requests get an
  // empty answer here.
  server.serve("/collect", "", "image/gif");
  const std::string dir = temp_dir();
  std::ofstream(dir + "/config.json") << nlohmann::json{
      {"web", {{"analytics_collector", server.base()}}},
      {"crosspromo",
       {{"descriptor_url",
         server.url("/moreapps.json")}}}}.dump();
  std::ofstream(dir + "/promo.txt") << "load Main Menu\nwait 12\n";
  std::vector<std::vector<nlohmann::json>> runs;
  for (int n = 0; n < 2; ++n) {
    const std::string events = dir + "/events.jsonl";
    // The second run must start with no cached downloads, or it would skip the very work whose
    // timing is tested. The config and the script lie outside this folder and stay.
    std::filesystem::remove_all(dir + "/data");
    // Optional, so that only the second run has the busy threads, started just before the process
    // and stopped right after it.
    std::optional<BusyMachine> load;
    if (n == 1) {
      server.set_delay_ms(300);
      load.emplace();
    }
    // Both runs get the same seed, config and script; only the load and the server's delay differ.
    // The events file is shared as well, so it is read into runs before the next pass writes it.
    Result r = run("--data-dir " + dir + "/data --seed 7 --config " + dir + "/config.json --script " + dir +
                   "/promo.txt --events " + events);
    load.reset();
    ASSERT_EQ(r.status, 0) << r.output;
    runs.push_back(game_events(events, dir));
  }
  // The server counts over both runs, so one icon request in each makes 2. Without this, two runs
  // that never showed the panel would match and prove nothing.
  EXPECT_GE(server.targets_starting("/icons/").size(), 2u) << "the panel did not fetch its icon in both runs";
  // Equal sizes are asserted first, since the loop indexes both lists by the first one's size. It
  // stops at the first difference, because one shifted event would make those after it differ too.
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << "event " << i;
  std::filesystem::remove_all(dir);
}

// The quotes group the words and are not kept: two words inside them come out as one entry, giving
// four in all.
TEST(ScriptWords, QuotedWordsKeepSpaces) {
  EXPECT_EQ(app::split_words(R"(expect-text A/B "two words" x)"),
            (std::vector<std::string>{"expect-text", "A/B", "two words", "x"}));
}

}  // namespace
