// The headless runner as a process: failing expectations fail the run and name the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunTorvane.h"
#include "app/script.h"

namespace {

using Result = RunResult;

Result run(const std::string& args) {
  return RunTorvane("--headless " + args);
}

std::string temp_dir() {
  return MakeTempDir("torvane-runner");
}

// An include name longer than a file name may be (255 bytes).
const std::string kLongIncludeText = "include " + std::string(300, 'a') + ".txt";
const char* const kLongInclude = kLongIncludeText.c_str();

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
  EXPECT_EQ(r.output.find("never"), std::string::npos);
  std::filesystem::remove_all(dir);
}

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
    auto j = nlohmann::json::parse(line);
    ASSERT_TRUE(j.contains("frame") && j.contains("time") && j.contains("kind") && j.contains("fields"));
    kinds.insert(j["kind"].get<std::string>());
  }
  for (const char* k : {"scene activated", "button click", "settings write", "ui text changed"})
    EXPECT_TRUE(kinds.count(k)) << k;
  std::filesystem::remove_all(dir);
}

TEST(ScriptWords, QuotedWordsKeepSpaces) {
  EXPECT_EQ(app::split_words(R"(expect-text A/B "two words" x)"),
            (std::vector<std::string>{"expect-text", "A/B", "two words", "x"}));
}

}  // namespace
