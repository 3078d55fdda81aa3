// The hosts' command line and files: refused option values, the data folder and what --fresh
// removes, the autoplay demo's own folder, a missing default settings file, and to-do text that cannot be stored.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "RunTorvane.h"
#include "torvane_paths.h"

namespace {

namespace fs = std::filesystem;

// Starts the real game binary as a child process in throwaway folders and judges it by exit
// status, printed output and the files it leaves. State is carried between runs through the store:
// one run's script sets values and a later run's script expects them, so a broken expectation
// shows as a non-zero status. The arguments pass through a shell, which some cases use to build
// empty or odd values. The locked-store test also forks a second process that holds the database
// while the game starts.
std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Returns only the permission bits, without the file type. A path that cannot be read gives 0,
// which fails the comparisons with 0600 and 0700.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

struct OptionCase {
  const char* name;
  // Goes to the shell unchanged, so '' in the table reaches the game as an empty argument.
  const char* args;
  const char* message;
};

class RefusedOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RefusedOptions, ExitTwoWithTheUsageAndWhatWasWrong) {
  std::string dir = MakeTempDir();
  // The options before the tested one are valid, so the refusal can only come from the case
  // itself.
  RunResult r = RunTorvane("--headless --data-dir " + dir + " " + GetParam().args);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: torvane"), std::string::npos) << r.output;
  // A completed run prints a line such as "ran 0.25 s"; its absence shows that the options were
  // checked before anything started.
  EXPECT_EQ(r.output.find("ran "), std::string::npos) << "nothing runs on a refused option";
  fs::remove_all(dir);
}

constexpr const char* kSecondsMessage = "--seconds needs a number of seconds from 0 to 86400";
constexpr const char* kSeedMessage = "--seed needs an unsigned whole number";
constexpr const char* kWindowMessage = "--window needs WIDTHxHEIGHT between 64 and 8192";

// The number cases reach different limits: 1e300 is a valid double far above 86400, while 1e309
// does not fit a double at all. The long seed is above 18446744073709551615, the largest 64-bit
// value. "-1" needs its own refusal, since C's unsigned parsing would accept it and wrap it round.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    ::testing::Values(OptionCase{"SecondsInfinite", "--seconds inf", kSecondsMessage},
                      OptionCase{"SecondsHuge", "--seconds 1e300", kSecondsMessage},
                      OptionCase{"SecondsOverflow", "--seconds 1e309", kSecondsMessage},
                      OptionCase{"SecondsNegative", "--seconds -1", kSecondsMessage},
                      OptionCase{"SecondsNan", "--seconds nan", kSecondsMessage},
                      OptionCase{"SecondsTrailingText", "--seconds 5abc", "got \"5abc\""},
                      OptionCase{"SecondsEmpty", "--seconds ''", kSecondsMessage},
                      OptionCase{"SecondsMissing", "--seconds", "--seconds needs a value"},
                      OptionCase{"SeedTrailingText", "--seed 12abc", "got \"12abc\""},
                      OptionCase{"SeedNegative", "--seed -1", kSeedMessage},
                      OptionCase{"SeedOverflow", "--seed 99999999999999999999", kSeedMessage},
                      OptionCase{"SeedFraction", "--seed 1.5", kSeedMessage},
                      OptionCase{"ScriptFolder", "--script /tmp", "--script /tmp: not a readable file"},
                      OptionCase{"ScriptMissing", "--script /nonexistent/s.txt", "not a readable file"},
                      OptionCase{"WindowNoSeparator", "--window 1280", kWindowMessage},
                      OptionCase{"WindowTooSmall", "--window 10x720", kWindowMessage},
                      OptionCase{"WindowTrailingText", "--window 960x720px", kWindowMessage},
                      OptionCase{"Unknown", "--speed 3", "unknown option --speed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the refused table: the seed is the largest unsigned 64-bit number and must
// still be accepted.
TEST(HostOptions, GoodValuesRun) {
  std::string dir = MakeTempDir();
  RunResult r =
      RunTorvane("--headless --data-dir " + dir + " --seconds 0.25 --seed 18446744073709551615 --window 720x720");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("ran 0.25 s"), std::string::npos) << r.output;
  fs::remove_all(dir);
}

TEST(HostDataFolder, CreatedForThePlayerOnly) {
  std::string parent = MakeTempDir();
  std::string dir = parent + "/data";
  // The events carry the device id too; a file left open to others by an earlier run is narrowed.
  const std::string events = parent + "/events.jsonl";
  std::ofstream(events) << "old";
  // Sets mode 0644 explicitly, whatever the umask gave. As the file already exists, the mode
  // passed at creation would have no effect on it, so the game has to change the permissions
  // itself.
  fs::permissions(events,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  RunResult r = RunTorvane("--headless --data-dir " + dir + " --seconds 0.1 --events " + events);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(mode_of(events), 0600u);
  EXPECT_EQ(mode_of(dir), 0700u);
  // Only the group and other bits are tested, because the owner's bits may differ from file to
  // file.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(mode_of(entry.path().string()) & 0077, 0u) << entry.path() << " is open to others";
  fs::remove_all(parent);
}

TEST(HostDataFolder, FreshKeepsTheCopiesOfADamagedStore) {
  std::string dir = MakeTempDir();
  std::ofstream(dir + "/a.txt") << "load EngineTest\nset-int SelectedLevel 3\n";
  std::ofstream(dir + "/b.txt") << "load EngineTest\nexpect-has-key SelectedLevel false\n";
  // Leaves a store with SelectedLevel in it; without this run, the later check that the key is
  // gone would prove nothing.
  ASSERT_EQ(RunTorvane("--headless --data-dir " + dir + " --script " + dir + "/a.txt").status, 0);
  // Made by hand in the form of a store that was set aside as damaged. It begins with the store's
  // own file name, so a --fresh that deleted by that prefix would take it too.
  const std::string aside = dir + "/settings.db.corrupt-1700000000";
  std::ofstream(aside) << "the player's old progress";
  std::ofstream(dir + "/notes.txt") << "not the game's";

  RunResult r = RunTorvane("--headless --fresh --data-dir " + dir + " --script " + dir + "/b.txt");
  EXPECT_EQ(r.status, 0) << r.output << "\n--fresh should have emptied the store";
  EXPECT_EQ(read_all(aside), "the player's old progress");
  EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
  fs::remove_all(dir);
}

// A machine that has played before: the demo buys, unlocks and spends, and must do it on a folder
// of its own, not on the player's save (which would also make the demo fail on a bought mechanic).
TEST(HostAutoplay, LeavesThePlayersSaveAsItWas) {
  std::string xdg = MakeTempDir();
  std::string save = xdg + "/torvane";
  std::ofstream(xdg + "/progress.txt") << "load EngineTest\nset-int Level1 1\nset-int Level2 1\nset-int Level3 1\n"
                                          "set-string Character2 Purchased\nset-int CurrentMoney 5\n";
  ASSERT_EQ(RunTorvane("--headless --data-dir " + save + " --script " + xdg + "/progress.txt").status, 0);
  // Keeps the bytes of each file under its path, so a changed, added or removed file makes the two
  // maps differ.
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(save)) before[entry.path().string()] = read_all(entry.path());

  // No --data-dir is given: XDG_DATA_HOME makes the prepared save the player's default folder, the
  // one the demo has to stay out of.
  RunResult r = RunTorvane("--headless --autoplay", "XDG_DATA_HOME=" + xdg);
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(save)) after[entry.path().string()] = read_all(entry.path());
  EXPECT_TRUE(before == after) << "the player's data folder changed";

  // It says where its data went, and that folder is gone.
  const std::string said = "temporary data folder, ";
  size_t at = r.output.find(said);
  ASSERT_NE(at, std::string::npos) << r.output;
  // Takes the text between the marker and the next comma: from "temporary data folder, /tmp/x,
  // ..." it gets "/tmp/x".
  std::string temp = r.output.substr(at + said.size(), r.output.find(',', at + said.size()) - at - said.size());
  // An empty path does not exist either, so without this check a failed extraction would pass the
  // test below.
  EXPECT_FALSE(temp.empty());
  EXPECT_FALSE(fs::exists(temp)) << temp;
  fs::remove_all(xdg);
}

TEST(HostStart, MissingDefaultSettingsStopWithTheirName) {
  // A copy of the assets (links) without config/default.json.
  std::string assets = MakeTempDir();
  for (const auto& entry : fs::directory_iterator(TORVANE_ASSET_DIR)) {
    if (entry.path().filename() == "config") continue;
    // Plain files are linked with the same call, as POSIX has only one kind of symbolic link.
    fs::create_directory_symlink(entry.path(), assets + "/" + entry.path().filename().string());
  }
  // The folder is there but empty, so the run must name the missing file and not the folder.
  fs::create_directory(assets + "/config");
  std::string dir = MakeTempDir();
  RunResult r = RunTorvane("--headless --data-dir " + dir + " --seconds 0.1", "TORVANE_ASSETS=" + assets);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find(assets + "/config/default.json: missing"), std::string::npos) << r.output;
  // remove_all() deletes the links and does not follow them, so the real assets stay in place.
  fs::remove_all(assets);
  fs::remove_all(dir);
}

// Another process (a second copy of the game, a backup tool) holds the save locked as the game starts.
struct LockedStoreCase {
  const char* name;
  int open_timeout_ms;
  int held_ms;  // how long the lock is held once taken; 0 = until the game has exited
  bool saves;   // the game got the file itself within its time-out, rather than a copy of it
};

class HostLockedStore : public ::testing::TestWithParam<LockedStoreCase> {};

TEST_P(HostLockedStore, StartsWithinItsTimeOutAndLosesNothing) {
  const LockedStoreCase& c = GetParam();
  const std::string dir = MakeTempDir();
  const std::string db = dir + "/settings.db";
  std::ofstream(dir + "/config.json") << "{\"settings_store\": {\"open_timeout_ms\": " << c.open_timeout_ms << "}}";
  std::ofstream(dir + "/save.txt") << "load EngineTest\nset-int SelectedLevel 3\nset-string Character2 Purchased\n";
  std::ofstream(dir + "/locked.txt") << "load EngineTest\nexpect-int SelectedLevel 3\nexpect-has-key Character2 true\n"
                                        "set-int CurrentMoney 40\n";
  // This run creates the database and its kv table, which the other process reads while taking its
  // lock, and stores the progress that must survive.
  ASSERT_EQ(RunTorvane("--headless --data-dir " + dir + " --script " + dir + "/save.txt").status, 0);
  const std::string before = read_all(db);

  // Two pipes keep the processes in step: "ready" tells the test whether the lock is held, and
  // closing "done" tells the other process to let go.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    // The child must drop its own copy of the writing end; otherwise its read on "done" would
    // never see the end of the pipe and would wait for ever.
    close(done[1]);
    sqlite3* conn = nullptr;
    sqlite3_open(db.c_str(), &conn);
    // The SELECT makes the connection really use the file under the lock, and the transaction is
    // left open so that the lock lasts until the process ends.
    const int rc = sqlite3_exec(conn, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM kv;",
                                nullptr, nullptr, nullptr);
    char b = rc == SQLITE_OK ? 1 : 0;
    // The byte is sent after the lock attempt, so the game cannot start before the lock is in
    // place.
    if (write(ready[1], &b, 1) != 1) _exit(1);
    if (c.held_ms > 0)
      usleep(static_cast<useconds_t>(c.held_ms) * 1000);
    else
      (void)read(done[0], &b, 1);
    // _exit() skips the test program's own clean-up and buffered output, which the fork copied.
    // The open connection ends with the process, and the lock with it.
    _exit(0);
  }
  // With this end closed here, a child that dies early makes the read below return 0 and fail, not
  // block.
  close(ready[1]);
  close(done[0]);
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  close(ready[0]);
  ASSERT_EQ(locked, 1) << "the other process could not lock the store";

  // Runs while the lock is held. In the short case the game has 200 ms and the lock outlasts it;
  // in the long case the lock goes after 3 s, well inside the 60 s allowed.
  RunResult r =
      RunTorvane("--headless --data-dir " + dir + " --config " + dir + "/config.json --script " + dir + "/locked.txt");
  // Ends the wait of a child with held_ms 0. Waiting for its exit then makes sure the lock is gone
  // before the last run opens the store.
  close(done[1]);
  waitpid(pid, nullptr, 0);
  // The progress is there either way; the run says so when it will not keep what it does.
  EXPECT_EQ(r.status, 0) << r.output;
  const bool warned = r.output.find("progress will not be saved this run") != std::string::npos;
  EXPECT_EQ(warned, !c.saves) << r.output;
  if (!c.saves) {
    EXPECT_NE(r.output.find("locked"), std::string::npos) << "the warning should say why\n" << r.output;
    EXPECT_TRUE(read_all(db) == before) << "a store the game could not lock was changed";
  }
  // CurrentMoney tells the two outcomes apart: the locked run set it to 40, which is kept only if
  // it had the file itself. Otherwise the key was never written and reads as 0, while the earlier
  // progress is there in both cases.
  std::ofstream(dir + "/after.txt") << "load EngineTest\nexpect-int SelectedLevel 3\nexpect-has-key Character2 true\n"
                                    << "expect-int CurrentMoney " << (c.saves ? 40 : 0) << "\n";
  RunResult after = RunTorvane("--headless --data-dir " + dir + " --script " + dir + "/after.txt");
  EXPECT_EQ(after.status, 0) << after.output;
  // With the lock gone, the store must open without a word about it, so the locked run left no
  // damage behind.
  EXPECT_EQ(after.output.find("settings store"), std::string::npos) << after.output;
  fs::remove_all(dir);
}

// The default time-out is 2 s: the second case holds the lock longer than that, so only a game
// that honours its setting waits for it.
INSTANTIATE_TEST_SUITE_P(Table, HostLockedStore,
                         ::testing::Values(LockedStoreCase{"GivesUpAtAShortTimeOut", 200, 0, false},
                                           LockedStoreCase{"WaitsOutALongerLock", 60000, 3000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TodoCommand, TextThatIsNotUtf8IsRefusedAndNothingIsWritten) {
  std::string dir = MakeTempDir();
  const std::string list = dir + "/list.json";
  ASSERT_EQ(RunTorvane("todo --file " + list + " add first item").status, 0);
  const std::string before = read_all(list);

  // The shell runs printf, which turns \377 into the byte FF, a value that cannot occur in UTF-8.
  RunResult r = RunTorvane("todo --file " + list + " add \"$(printf 'bad \\377 text')\"");
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("not valid UTF-8"), std::string::npos) << r.output;
  EXPECT_EQ(read_all(list), before);
  // A leftover .tmp would mean that the list had begun to be written before the text was refused.
  EXPECT_FALSE(fs::exists(list + ".tmp"));
  fs::remove_all(dir);
}

}  // namespace
