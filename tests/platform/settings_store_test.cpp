// Tests of the settings stores: shared behaviour of both kinds, and what the SQLite file survives.
#include "platform/services/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "platform/core/event_log.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;
using platform::Log;
using platform::MemorySettingsStore;
using platform::SettingsStore;
using platform::SqliteSettingsStore;

namespace {

// A fresh folder per test, removed afterwards.
struct TempDir {
  std::string path;
  // mkdtemp replaces the six X characters inside the buffer it is given, so it needs the writable
  // tmpl.data(), and path may take tmpl only after the call. A constructor cannot use the ASSERT
  // macros, which return from the function, so a failure is recorded with EXPECT.
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "torvane-settings-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr) << "mkdtemp failed";
    path = tmpl;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor. Forked
  // children leave through _exit, so their copy of this object does not delete the folder while
  // the parent still uses it.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Only joins the text and creates nothing. The name may contain subfolders, as in
  // "data/profile/settings.db".
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// A file that cannot be opened yields an empty string, not an error. Tests that compare bytes
// therefore need proof that at least one side is not empty, or two missing files would compare
// equal.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites an existing file in place, so a process that has it open sees the new
// bytes, unlike after a rename over the path. The stream closes on return, so the bytes can be
// read back at once.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A linear congruential generator that relies on uint32_t wrapping modulo 2^32, so the same n and
// seed give the same bytes on every run. The top byte is taken because the low bits of such a
// generator repeat quickly. With seed 0 the first state is 1013904223, whose top byte is 0x3C.
std::string garbage(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

bool has_error_line(const Log& log) {
  for (const auto& l : log.lines())
    if (l.level == platform::LogLevel::Error) return true;
  return false;
}

// Runs `body` in a forked child and returns its exit code, or -1 when a signal ended it.
// The child leaves through _exit so it never runs the test framework's teardown.
int run_in_child(const std::function<int()>& body) {
  // The child works on a copy of the parent's memory. Whatever body changes through captured
  // references stays in the child; only files and the exit code get back to the parent.
  pid_t pid = fork();
  if (pid == 0) {
    int code = 100;
    try {
      code = body();
    } catch (...) {
      // 101 tells an escaped exception apart from the small codes the bodies return. An exit
      // status carries only 8 bits, so codes must stay within 0 to 255.
      code = 101;
    }
    // When body returns normally its locals are already destroyed, so a store opened there has
    // been closed by now. A body that calls _exit itself skips that closing.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// sqlite3_exec runs all statements in the string, split at the semicolons. The error text belongs
// to the connection, so it is read before the close. ASSERT_EQ needs a function returning void.
void exec_sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

// [SECTION] Both kinds of store behave the same

struct MemoryKind {
  // Both kinds offer the same make signature so that the fixture can call either; this one has no
  // use for the folder or the log.
  static std::unique_ptr<SettingsStore> make(const TempDir&, Log&) { return std::make_unique<MemorySettingsStore>(); }
};
struct SqliteKind {
  static std::unique_ptr<SettingsStore> make(const TempDir& dir, Log& log) {
    return SqliteSettingsStore::open(dir.file("settings.db"), log);
  }
};

// Typed fixture: each TYPED_TEST on it is compiled and run once per kind in StoreKinds, so an
// expectation written here must hold for the memory store and the SQLite store alike. Typed tests
// reach its members through this->, because the base class depends on Kind.
template <typename Kind>
class AnySettingsStore : public ::testing::Test {
 protected:
  // Each call makes a new folder, so one test can hold several unrelated stores. The folder is
  // kept in dirs_ until the fixture ends, which is after the stores local to a test body are gone.
  // ASSERT_NE cannot be used in a function that returns a value, so callers check for null
  // themselves.
  std::unique_ptr<SettingsStore> fresh_store() {
    dirs_.push_back(std::make_unique<TempDir>());
    auto store = Kind::make(*dirs_.back(), log_);
    EXPECT_NE(store, nullptr);
    return store;
  }
  // Shared by all stores of one test, so a single look at the end covers every store that was
  // opened.
  Log log_;

 private:
  // Held by pointer because a growing vector would copy TempDir objects and destroy the old ones,
  // and each of those destructors would remove a folder still in use.
  std::vector<std::unique_ptr<TempDir>> dirs_;
};
using StoreKinds = ::testing::Types<MemoryKind, SqliteKind>;
TYPED_TEST_SUITE(AnySettingsStore, StoreKinds);

// One write to replay: is_int selects the setter and which of i and s counts; the other keeps its
// default.
struct Op {
  bool is_int;
  std::string key;
  int i = 0;
  std::string s;
};
Op put_int(std::string key, int v) {
  return {true, std::move(key), v, {}};
}
Op put_string(std::string key, std::string v) {
  return {false, std::move(key), 0, std::move(v)};
}

// One row: a list of writes, then what the three read methods must answer for one key. The has
// field is needed because get_int gives 0 for a missing key, a stored 0 and a stored string alike.
struct ReadCase {
  const char* name;
  std::vector<Op> ops;
  std::string key;  // read back after the ops
  bool has;
  int as_int;
  std::string as_string;
};

// An int reads as its decimal text through get_string, while a string reads as 0 through get_int
// even when it consists of digits: "12" gives 0, not 12. The last write decides both the value and
// its kind.
TYPED_TEST(AnySettingsStore, ReadsBackByKindRules) {
  // Pasted into an SQL text, this key would end the string literal and start a second statement.
  // It has to come back as a plain key.
  const std::string quote_key = "x'); DROP TABLE kv; --\"";
  const std::vector<ReadCase> cases = {
      {"missing key", {}, "CurrentMoney", false, 0, ""},
      {"int", {put_int("CurrentMoney", 50)}, "CurrentMoney", true, 50, "50"},
      {"negative int", {put_int("CurrentMoney", -500)}, "CurrentMoney", true, -500, "-500"},
      {"largest int", {put_int("k", INT_MAX)}, "k", true, INT_MAX, std::to_string(INT_MAX)},
      {"smallest int", {put_int("k", INT_MIN)}, "k", true, INT_MIN, std::to_string(INT_MIN)},
      {"zero still exists", {put_int("Level3", 0)}, "Level3", true, 0, "0"},
      {"string reads 0 as int", {put_string("Character2", "Purchased")}, "Character2", true, 0, "Purchased"},
      {"digits stored as string are no int", {put_string("k", "12")}, "k", true, 0, "12"},
      {"empty string exists", {put_string("Mode", "")}, "Mode", true, 0, ""},
      {"int replaces string", {put_string("Mode", "Summer"), put_int("Mode", 3)}, "Mode", true, 3, "3"},
      {"string replaces int", {put_int("Mode", 3), put_string("Mode", "Winter")}, "Mode", true, 0, "Winter"},
      {"last write wins", {put_int("banner", 1), put_int("banner", 2)}, "banner", true, 2, "2"},
      {"keys are case-sensitive", {put_int("Level1", 1)}, "level1", false, 0, ""},
      {"trailing underscore matters", {put_int("Volume_", 1)}, "Volume", false, 0, ""},
      {"quotes in a key are data", {put_int("a", 1), put_string(quote_key, "v")}, quote_key, true, 0, "v"},
      {"embedded NUL kept", {put_string("blob", std::string("a\0b", 3))}, "blob", true, 0, std::string("a\0b", 3)},
  };
  // Every row gets a store of its own, so keys shared between rows, such as "Mode" or "k", cannot
  // affect each other. SCOPED_TRACE adds the row name to a failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = this->fresh_store();
    ASSERT_NE(store, nullptr);
    for (const auto& op : c.ops) op.is_int ? store->set_int(op.key, op.i) : store->set_string(op.key, op.s);
    EXPECT_EQ(store->has_key(c.key), c.has);
    EXPECT_EQ(store->get_int(c.key), c.as_int);
    EXPECT_EQ(store->get_string(c.key), c.as_string);
  }
  EXPECT_FALSE(has_error_line(this->log_));
}

// The order is by byte value, not by number or alphabet: "Level10" comes before "Level2" because
// '1' is below '2', and both come before "a" because capitals have lower codes. Bytes must compare
// as unsigned, or 0xC3 would count as negative and sort first. Ints are listed as text.
TYPED_TEST(AnySettingsStore, EntriesAreSortedByKeyBytes) {
  auto store = this->fresh_store();
  ASSERT_NE(store, nullptr);
  store->set_int("b", 2);
  store->set_string("\xC3\xA9", "e-acute");  // a byte above 0x7F sorts after ASCII
  store->set_int("Level2", 1);
  store->set_string("a", "x");
  store->set_int("Level10", 1);
  // Six writes leave five entries, and the entry for "a" must show the newer value.
  store->set_int("a", 7);  // replaces the string
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Level10", "1"}, {"Level2", "1"}, {"a", "7"}, {"b", "2"}, {"\xC3\xA9", "e-acute"}};
  EXPECT_EQ(store->entries(), expected);
}

// [SECTION] The SQLite file across processes and failures

TEST(SqliteSettingsStore, PersistsAcrossProcesses) {
  TempDir dir;
  const std::string path = dir.file("data/profile/settings.db");  // folders do not exist yet
  // The writer is a separate process, so the parent has nothing of it in memory and every value
  // checked below must have come from the file. Opening must also create the two missing folders.
  int code = run_in_child([&] {
    Log log;
    auto store = SqliteSettingsStore::open(path, log);
    if (!store) return 1;
    store->set_int("CurrentMoney", 550);
    store->set_string("Character2", "Purchased");
    store->set_int("SelectedLevel", 4);
    store->flush();
    return has_error_line(log) ? 2 : 0;
  });
  ASSERT_EQ(code, 0);

  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->get_int("CurrentMoney"), 550);
  EXPECT_EQ(store->get_string("Character2"), "Purchased");
  EXPECT_EQ(store->get_int("SelectedLevel"), 4);
  EXPECT_TRUE(store->set_aside_path().empty());
  EXPECT_FALSE(has_error_line(log));
}

TEST(SqliteSettingsStore, KilledWriterLosesNoCommittedWrite) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  // The pipe carries the index of each finished write from child to parent. What has been written
  // to a pipe stays in the kernel when the writer dies, so the parent still learns of every write
  // reported before the kill.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    Log log;
    auto store = SqliteSettingsStore::open(path, log);
    if (!store) _exit(1);
    // Reports an index only after set returned; the parent kills at an arbitrary point of the storm.
    for (int32_t i = 0; i < 10'000'000; ++i) {
      store->set_int("counter" + std::to_string(i), i);
      if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(2);
    }
    _exit(3);
  }
  // The parent must give up its own write end. While any copy is open, read waits for more data
  // instead of reporting the end, and the draining loop after the kill would never finish.
  close(fds[1]);

  std::vector<int32_t> reported;
  // Takes one index from the pipe. It returns false at the end of the pipe or on an error, which
  // ends both loops that call it.
  auto read_some = [&] {
    int32_t i;
    ssize_t n = read(fds[0], &i, sizeof i);  // 4-byte pipe writes are atomic
    if (n == static_cast<ssize_t>(sizeof i)) reported.push_back(i);
    return n > 0;
  };
  while (reported.size() < 200 && read_some()) {
  }
  ASSERT_EQ(reported.size(), 200u) << "the writer stopped early";
  // Stop reading for a moment so the kill lands at an arbitrary write, not right after a report
  // we just read; the reports of that moment wait in the pipe.
  usleep(5000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Confirms that the signal ended the child. Had it exited by itself, the test would not have
  // covered an interrupted writer.
  EXPECT_TRUE(WIFSIGNALED(status));
  // Collects the reports still in the pipe, up to the last one sent before the kill.
  while (read_some()) {
  }
  close(fds[0]);

  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->set_aside_path().empty()) << "a killed writer must not leave a file that looks corrupt";
  EXPECT_FALSE(has_error_line(log));
  // Reports must run 0, 1, 2 and so on without a gap, and each reported value must be in the file.
  // One more write may have been stored but not yet reported; the test makes no claim about it.
  for (size_t n = 0; n < reported.size(); ++n) {
    ASSERT_EQ(reported[n], static_cast<int32_t>(n));
    ASSERT_EQ(store->get_int("counter" + std::to_string(n)), static_cast<int>(n)) << "write " << n << " lost";
  }
}

TEST(SqliteSettingsStore, TwoProcessesWriteOneFileTogether) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  constexpr int kWrites = 300;
  // A starting gate: nothing is ever written to it. A read on it returns only when every copy of
  // the write end is closed, which cannot happen before the parent has forked both children and
  // closed its own copy.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Without this close the child's own copy of the write end would keep the gate shut, and its
      // read would wait forever.
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // both start when the parent closes the pipe
      Log log;
      auto store = SqliteSettingsStore::open(path, log);
      if (!store) _exit(1);
      // The keys carry the process number, "p0-0" to "p0-299" and "p1-0" to "p1-299", so the
      // writers never replace each other's entries and a lost write shows up in the total.
      for (int i = 0; i < kWrites; ++i) store->set_int("p" + std::to_string(p) + "-" + std::to_string(i), i);
      // Leaves without closing the store, so every write must already be in the file. The log
      // check turns a write refused while the other process held the lock into exit code 2.
      _exit(has_error_line(log) ? 2 : 0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer failed (1: no store, 2: a write was refused)";
  }

  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  // Two writers with 300 distinct keys each must leave 600 entries.
  EXPECT_EQ(store->entries().size(), 2u * kWrites);
}

// Readers every frame keep what they worked out while the generation stays: every step that an
// answer can show moves it, reading never does, and a recording store follows the one it wraps.
TYPED_TEST(AnySettingsStore, EveryChangeAnAnswerCanShowMovesTheGeneration) {
  auto store = this->fresh_store();
  ASSERT_NE(store, nullptr);
  // The recording store wraps the same store, and the steps below go partly through it and partly
  // around it. Its generation must equal the inner one after each step, whichever way the change
  // came.
  platform::EventLog events;
  platform::RecordingSettingsStore recording(*store, events);
  // Joins what has_key, get_string and get_int say about both keys into one string that can be
  // compared. After A is set to 1 and B is still missing it is "11/1;0/0;"; once A holds "x" it is
  // "1x/0;0/0;".
  auto answers = [&] {
    std::string s;
    for (const char* k : {"A", "B"})
      s += std::to_string(store->has_key(k)) + store->get_string(k) + "/" + std::to_string(store->get_int(k)) + ";";
    return s;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"an int written", [&] { store->set_int("A", 1); }},
      {"the same int again", [&] { store->set_int("A", 1); }},
      {"a string over it", [&] { recording.set_string("A", "x"); }},
      {"another key", [&] { store->set_int("B", 2); }},
      {"an erase", [&] { recording.erase("A"); }},
      {"an erase of nothing", [&] { store->erase("A"); }},
      {"a poll", [&] { store->poll(); }},
      {"a flush", [&] { store->flush(); }},
  };
  // The second call to answers() shows that reading leaves the generation alone. After the step
  // the check goes one way only: changed answers require a moved generation, while unchanged
  // answers, as after writing the same int again, allow either.
  for (const Step& s : steps) {
    const std::string before = answers();
    const uint64_t g = store->generation();
    EXPECT_EQ(answers(), before);
    EXPECT_EQ(store->generation(), g) << "reading moved it, before " << s.what;
    s.act();
    EXPECT_EQ(recording.generation(), store->generation()) << s.what;
    if (answers() != before) {
      EXPECT_NE(store->generation(), g) << s.what;
    }
  }
  EXPECT_NE(this->fresh_store()->generation(), store->generation()) << "two stores never share one";
}

TEST(SqliteSettingsStore, ReadCacheSeesAnotherProcessWriteAfterAPoll) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  store->set_int("CurrentMoney", 50);
  // Seen once each, so the next reads come from memory.
  ASSERT_EQ(store->get_int("CurrentMoney"), 50);
  // A missing key is looked up too, so that the test also covers a remembered "not there" that
  // another process later makes wrong.
  ASSERT_FALSE(store->has_key("Character2"));
  ASSERT_EQ(run_in_child([&] {
              Log child_log;
              // The child opens a store of its own rather than using the inherited one, because a
              // SQLite connection must not be carried across a fork.
              auto other = SqliteSettingsStore::open(path, child_log);
              if (!other) return 1;
              other->set_int("CurrentMoney", 550);
              other->set_string("Character2", "Purchased");
              return has_error_line(child_log) ? 2 : 0;
            }),
            0);
  // Taken after the child's writes but before the poll, so the difference checked next comes from
  // the poll alone.
  const uint64_t seen = store->generation();
  store->poll();  // what the engine does at the start of every frame
  EXPECT_NE(store->generation(), seen) << "what another process wrote moves the generation";
  EXPECT_EQ(store->get_int("CurrentMoney"), 550);
  EXPECT_TRUE(store->has_key("Character2"));
  EXPECT_EQ(store->get_string("Character2"), "Purchased");
  EXPECT_FALSE(has_error_line(log));
}

// A write of the value this store last saw is skipped only while nobody else wrote the key.
TEST(SqliteSettingsStore, RewritingASeenValueAfterAnotherProcessChangedItReachesTheFile) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  store->set_int("SelectedLevel", 3);
  ASSERT_EQ(run_in_child([&] {
              Log child_log;
              auto other = SqliteSettingsStore::open(path, child_log);
              if (!other) return 1;
              other->set_int("SelectedLevel", 8);
              return 0;
            }),
            0);
  // The store last saw 3 here while the file now holds 8. Skipping the write because 3 looks
  // unchanged would leave the 8 in place.
  store->set_int("SelectedLevel", 3);  // no poll in between
  EXPECT_EQ(store->get_int("SelectedLevel"), 3);
  // The first store could answer 3 from memory even if nothing had reached the file. A second
  // store, opened afterwards, has to read the file itself.
  auto reader = SqliteSettingsStore::open(path, log);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->get_int("SelectedLevel"), 3);
}

TEST(SqliteSettingsStore, FlushPutsWritesIntoTheMainFile) {
  TempDir dir;
  Log log;
  auto store = SqliteSettingsStore::open(dir.file("settings.db"), log);
  ASSERT_NE(store, nullptr);
  store->set_int("SelectedLevel", 6);
  store->flush();
  // The main file alone, without its WAL, must hold the write.
  fs::create_directory(dir.file("copy"));
  // Copied while the store is still open. Closing it could move the WAL into the main file as
  // well, and the test would then pass without flush doing anything.
  fs::copy_file(dir.file("settings.db"), dir.file("copy/settings.db"));
  auto copy = SqliteSettingsStore::open(dir.file("copy/settings.db"), log);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_int("SelectedLevel"), 6);
  EXPECT_FALSE(has_error_line(log));
}

TEST(SqliteSettingsStore, WriteErrorIsLoggedWithTheKey) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  // A file-size limit in a child stands in for a full disk.
  int code = run_in_child([&] {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    if (!store) return 1;
    store->set_int("CurrentMoney", 50);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error code that SQLite can report.
    signal(SIGXFSZ, SIG_IGN);
    // Sets the soft and the hard limit to 65,536 bytes per file. An unprivileged process cannot
    // raise the hard limit again, which is one reason this runs in a child.
    rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const std::string big(2000, 'x');
    std::string failed_key;
    // 200 values of 2,000 bytes make 400,000 bytes, well above the limit, so a write has to fail
    // before the loop ends. Stopping at the first error line ties that error to the key just
    // written.
    for (int i = 0; i < 200 && failed_key.empty(); ++i) {
      std::string key = "big" + std::to_string(i);
      store->set_string(key, big);
      if (has_error_line(log)) failed_key = key;
    }
    if (failed_key.empty()) return 3;
    // The quotes around the key matter: without them "big1" would also be found inside "big12".
    if (!log.contains("\"" + failed_key + "\"")) return 4;
    // A write that did not reach the file must not be answered from memory either.
    if (store->has_key(failed_key)) return 5;
    if (store->get_int("CurrentMoney") != 50) return 6;
    return 0;
  });
  EXPECT_EQ(code, 0) << "1 no store, 2 no limit, 3 nothing failed, 4 key not logged, 5 failed write kept, "
                        "6 earlier write lost, -1 crashed";
}

// Each case leaves a file that is not a usable settings store at the path.
struct Damage {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<void(const std::string& path)> make;
};

class SqliteSettingsStoreDamage : public ::testing::TestWithParam<Damage> {};

// Opening must move the damaged file to a name starting with the path and ".corrupt-", keep its
// bytes, log an error and go on with an empty store. The second open then shows that the
// replacement is itself a valid file that kept the new value.
TEST_P(SqliteSettingsStoreDamage, FileIsSetAsideIntactAndAFreshStoreWorks) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  GetParam().make(path);
  const std::string before = read_bytes(path);
  // Reading a missing file also gives an empty string, so without this check the byte comparison
  // below could pass on nothing.
  ASSERT_FALSE(before.empty());

  {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    const std::string aside = store->set_aside_path();
    ASSERT_FALSE(aside.empty());
    // rfind with start position 0 can only match at the very beginning, so this is a prefix test.
    EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
    EXPECT_TRUE(read_bytes(aside) == before) << "the damaged file must be kept byte for byte";
    EXPECT_TRUE(has_error_line(log));
    EXPECT_TRUE(log.contains(path)) << "the error must name the file";

    EXPECT_FALSE(store->has_key("old"));
    store->set_int("CurrentMoney", 50);
    EXPECT_EQ(store->get_int("CurrentMoney"), 50);
  }
  Log log;
  auto again = SqliteSettingsStore::open(path, log);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->set_aside_path().empty()) << "the fresh store must itself open cleanly";
  EXPECT_EQ(again->get_int("CurrentMoney"), 50);
}

// The cases range from bytes that are no database, through valid SQLite files whose tables do not
// fit, to a real store damaged further in. Recognising the file header alone is therefore not
// enough to pass them all.
INSTANTIATE_TEST_SUITE_P(
    Files, SqliteSettingsStoreDamage,
    ::testing::Values(
        Damage{"garbage", [](const std::string& p) { write_bytes(p, garbage(8192, 7)); }},
        Damage{"header_then_garbage",
               [](const std::string& p) { write_bytes(p, std::string("SQLite format 3\0", 16) + garbage(8176, 9)); }},
        Damage{"foreign_database",
               [](const std::string& p) {
                 exec_sql(p, "CREATE TABLE players(name TEXT); INSERT INTO players VALUES('old')");
               }},
        Damage{"kv_of_another_shape",
               [](const std::string& p) { exec_sql(p, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT)"); }},
        Damage{"damaged_pages",
               [](const std::string& p) {
                 {
                   Log log;
                   auto store = SqliteSettingsStore::open(p, log);
                   ASSERT_NE(store, nullptr);
                   // 400 values of 300 bytes make 120,000 bytes, so the file is far longer than
                   // the 12,288 bytes required below and has plenty of data after its first page.
                   for (int i = 0; i < 400; ++i) store->set_string("old" + std::to_string(i), std::string(300, 'v'));
                 }  // closing checkpoints everything into the main file
                 std::string bytes = read_bytes(p);
                 ASSERT_GT(bytes.size(), 3 * 4096u);
                 // The first 4096 bytes, with the SQLite header, stay valid and everything after
                 // them is overwritten. The damage can only be noticed by looking past the start
                 // of the file.
                 for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
                 write_bytes(p, bytes);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, SetAsideMovesTheWalAlongAndKeepsEarlierCopies) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  std::set<std::string> asides;
  for (uint32_t round = 0; round < 2; ++round) {  // both within one second: names must still differ
    // The seeds are 0 and 50 in the first round, 1 and 51 in the second, so all four files have
    // different content and a mix-up between rounds or between main file and WAL would show.
    const std::string main_bytes = garbage(4096, round), wal_bytes = garbage(1000, round + 50);
    write_bytes(path, main_bytes);
    write_bytes(path + "-wal", wal_bytes);
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    const std::string aside = store->set_aside_path();
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(read_bytes(aside) == main_bytes);
    EXPECT_TRUE(read_bytes(aside + "-wal") == wal_bytes) << "the WAL must move along, unchanged";
    // The set drops duplicates, so a size of 2 after the loop proves that the rounds used
    // different names. Each round's store is closed before the next round overwrites the path.
    asides.insert(aside);
  }
  ASSERT_EQ(asides.size(), 2u);
  EXPECT_EQ(read_bytes(*asides.begin()).size(), 4096u) << "the first copy was overwritten";
}

// [SECTION] A healthy store that cannot be written

namespace {

// A small tmpfs of its own, so a test can fill it or make it read-only. Needs root.
struct SmallTmpfs {
  // Members are destroyed after the destructor body has run, so the tmpfs is unmounted before
  // TempDir removes the folder it was mounted on.
  TempDir dir;
  bool mounted = false;
  SmallTmpfs() {
    // Without root, or when the mount fails, mounted stays false; tests must check it and skip,
    // because the folder would then lie on the ordinary file system.
    if (geteuid() == 0) mounted = ::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
  }
  ~SmallTmpfs() {
    // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open after
    // a failed test.
    if (mounted) ::umount2(dir.path.c_str(), MNT_DETACH);
  }
  bool set_read_only(bool ro) {
    // Remounting changes the flags and keeps the files. Linux refuses to switch to read-only while
    // a file is open for writing, so stores on this mount must be closed first.
    return ::mount("tmpfs", dir.path.c_str(), nullptr, MS_REMOUNT | (ro ? MS_RDONLY : 0), "size=1m") == 0;
  }
  // Writes a filler until the file system has no room left.
  void fill() {
    // With 1 MiB in total, at most 256 blocks of 4096 bytes fit, so the loop ends soon. Closing
    // the filler does not free its space; only unfill, which removes the file, does.
    const int fd = ::open(dir.file("filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  void unfill() { ::unlink(dir.file("filler").c_str()); }
};

// The store's files with their bytes, to show that nothing was touched. The -shm file is left
// out: it is only an index that SQLite rebuilds from the other two.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "filler" && !name.ends_with("-shm")) out[name] = read_bytes(e.path().string());
  }
  return out;
}

// Counts where has_error_line only answers yes or no; some tests need to tell one warning from a
// repeated one.
size_t error_lines(const Log& log) {
  size_t n = 0;
  for (const auto& l : log.lines()) n += l.level == platform::LogLevel::Error;
  return n;
}

// One way to make the disk refuse writes. The test calls block after the earlier run has ended and
// unblock after the blocked run's store is closed; both return false if the change could not be
// made.
struct Unwritable {
  const char* name;
  bool leave_commits_in_wal;  // the last run was killed, so its commits are still in the -wal file
  std::function<bool(SmallTmpfs&)> block;
  std::function<bool(SmallTmpfs&)> unblock;
};

class SqliteSettingsStoreUnwritable : public ::testing::TestWithParam<Unwritable> {};

// Runs the store three times on one disk: first to save progress, then blocked, then writable
// again. The blocked run must serve the saved progress and its own writes from memory, and the
// last run must find only what the first one saved.
TEST_P(SqliteSettingsStoreUnwritable, PlaysOnWithTheProgressAndKeepsTheFile) {
  SmallTmpfs disk;
  if (!disk.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const std::string path = disk.dir.file("settings.db");
  if (GetParam().leave_commits_in_wal) {
    ASSERT_EQ(run_in_child([&] {
                Log log;
                auto store = SqliteSettingsStore::open(path, log);
                if (!store) return 1;
                store->set_int("CurrentMoney", 777);
                store->set_int("Level3", 1);
                _exit(0);  // no close, no checkpoint: the commits stay in the -wal
              }),
              0);
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  } else {
    // Here the store is closed normally at the end of the block, so SQLite moves its commits into
    // the main file. The other branch leaves them in the WAL, where a reader must still find them.
    Log log;
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    store->set_int("CurrentMoney", 777);
    store->set_int("Level3", 1);
  }
  // Taken before the disk is blocked and compared after the blocked run, so it covers opening,
  // writing, flushing and closing.
  const auto before = snapshot(disk.dir.path);
  ASSERT_TRUE(GetParam().block(disk));

  {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr) << (log.lines().empty() ? "" : log.lines().back().text);
    EXPECT_FALSE(store->saves_to_file());
    EXPECT_TRUE(store->set_aside_path().empty()) << "a healthy store is never set aside";
    EXPECT_EQ(store->get_int("CurrentMoney"), 777) << "the player's progress is there this run";
    EXPECT_TRUE(store->has_key("Level3"));
    EXPECT_EQ(error_lines(log), 1u) << "one warning";
    EXPECT_TRUE(log.contains("progress will not be saved this run"));
    EXPECT_TRUE(log.contains(path));
    // The run goes on: what it writes reads back until it ends.
    store->set_int("CurrentMoney", 5);
    store->set_int("SelectedLevel", 2);
    EXPECT_EQ(store->get_int("CurrentMoney"), 5);
    store->flush();
    EXPECT_EQ(error_lines(log), 1u) << "writes and flushes add no warnings";
  }
  // Not const because operator[] is used below: a file that has disappeared yields an empty entry,
  // which differs from its earlier bytes and fails the comparison.
  std::map<std::string, std::string> after = snapshot(disk.dir.path);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " was changed";
  for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;

  // The next start, with space or rights back, finds everything as it was before the blocked run.
  ASSERT_TRUE(GetParam().unblock(disk));
  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->saves_to_file());
  EXPECT_FALSE(has_error_line(log));
  EXPECT_EQ(store->get_int("CurrentMoney"), 777);
  EXPECT_TRUE(store->has_key("Level3"));
  // Written only during the blocked run, so finding it here would mean that run had reached the
  // file after all. For the same reason the money is 777 again and not 5.
  EXPECT_FALSE(store->has_key("SelectedLevel"));
}

// Crosses two causes, a read-only and a full file system, with two places for the last commits,
// the main file and the WAL.
INSTANTIATE_TEST_SUITE_P(Stores, SqliteSettingsStoreUnwritable,
                         ::testing::Values(Unwritable{"ReadOnlyFileSystem", false,
                                                      [](SmallTmpfs& d) { return d.set_read_only(true); },
                                                      [](SmallTmpfs& d) { return d.set_read_only(false); }},
                                           Unwritable{"ReadOnlyWithCommitsInTheWal", true,
                                                      [](SmallTmpfs& d) { return d.set_read_only(true); },
                                                      [](SmallTmpfs& d) { return d.set_read_only(false); }},
                                           Unwritable{"FullDisk", false,
                                                      [](SmallTmpfs& d) {
                                                        d.fill();
                                                        return true;
                                                      },
                                                      [](SmallTmpfs& d) {
                                                        d.unfill();
                                                        return true;
                                                      }},
                                           Unwritable{"FullDiskWithCommitsInTheWal", true,
                                                      [](SmallTmpfs& d) {
                                                        // The -shm file goes with the killed run's memory map; growing
                                                        // it again fails.
                                                        ::unlink((d.dir.file("settings.db") + "-shm").c_str());
                                                        // Filling comes after the unlink so that the space
                                                        // the -shm file gave back is used up too.
                                                        d.fill();
                                                        return true;
                                                      },
                                                      [](SmallTmpfs& d) {
                                                        d.unfill();
                                                        return true;
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A store file holding some progress, closed again.
void save_progress(const std::string& path) {
  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  store->set_int("CurrentMoney", 777);
}

// A store that could not be written: the progress read into memory, the file never set aside.
void expect_copy_of_progress(const SqliteSettingsStore& store) {
  EXPECT_FALSE(store.saves_to_file());
  EXPECT_TRUE(store.set_aside_path().empty());
  EXPECT_EQ(store.get_int("CurrentMoney"), 777);
}

}  // namespace

TEST(SqliteSettingsStore, ReadOnlyFileIsReadNotSetAside) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes a read-only file anyway (the tmpfs tests cover root)";
  TempDir dir;
  const std::string path = dir.file("settings.db");
  save_progress(path);
  // Only the file loses its write permission; the folder stays writable. Moving the file aside
  // would therefore be possible, and the test shows that it does not happen.
  ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
  const std::string before = read_bytes(path);
  {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    expect_copy_of_progress(*store);
    EXPECT_TRUE(log.contains("progress will not be saved this run"));
  }
  EXPECT_TRUE(read_bytes(path) == before);
  ::chmod(path.c_str(), 0600);
  Log log;
  EXPECT_EQ(SqliteSettingsStore::open(path, log)->get_int("CurrentMoney"), 777);
}

TEST(SqliteSettingsStore, LockedByAnotherProcessIsReadNotSetAside) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  save_progress(path);
  // A child holds the file in exclusive locking mode until the parent closes the pipe.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    // The child must drop its copy of this write end, or its own read on the pipe would not end
    // when the parent closes the other copy.
    close(done[1]);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The transaction is left open on purpose: the lock lasts until the child exits.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM kv;", nullptr, nullptr,
                 nullptr);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(1);
    (void)read(done[0], &c, 1);
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char c = 0;
  // Waits until the child has run its SQL. Because the parent has closed its copy of ready[1], a
  // child that died early gives a read of 0 and a failure here instead of a hang.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const std::string before = read_bytes(path);
  {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    expect_copy_of_progress(*store);
    EXPECT_EQ(error_lines(log), 1u);
  }
  close(done[1]);
  // The kernel drops the child's file lock when the process ends, so the child must be gone before
  // the store is opened again below.
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  EXPECT_TRUE(read_bytes(path) == before);
  Log log;
  auto again = SqliteSettingsStore::open(path, log);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->saves_to_file());
  EXPECT_EQ(again->get_int("CurrentMoney"), 777);
}

// [SECTION] The file changed under a running store

struct UnderFoot {
  const char* name;
  std::function<void(const std::string& path, const std::string& other)> change;
  bool set_aside;  // a file was left at the path, and it is kept beside the fresh one
};

class SqliteSettingsStoreUnderFoot : public ::testing::TestWithParam<UnderFoot> {};

// The player (or a sync tool) deletes or replaces the save while the game runs: the next commit
// notices, says so once, and writes everything the run holds to a fresh file at the same place.
TEST_P(SqliteSettingsStoreUnderFoot, TheNextCommitRebuildsTheFileAndNothingIsLost) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  const std::string other = dir.file("other.db");
  {
    // Two of the changes put this second store over the first. Its "Mode" key marks it: the
    // checked run never writes that key, so finding it at the end would mean the foreign content
    // had been taken over.
    Log log;
    auto o = SqliteSettingsStore::open(other, log);
    o->set_int("CurrentMoney", 5);
    o->set_string("Mode", "Winter");
  }
  {
    Log log;
    log.set_echo(false, false);
    auto store = SqliteSettingsStore::open(path, log);
    ASSERT_NE(store, nullptr);
    // Levels 1 to 3 are written before the file is changed and 4 to 9 after it. All nine must be
    // in the final file, so a rebuild has to write the earlier values again, not just the new
    // ones.
    for (int level = 1; level <= 3; ++level) store->set_int("Level" + std::to_string(level), 1);
    store->set_int("CurrentMoney", 300);
    store->set_string("Character2", "Purchased");
    GetParam().change(path, other);
    for (int level = 4; level <= 9; ++level) store->set_int("Level" + std::to_string(level), 1);
    store->set_int("CurrentMoney", 900);
    store->flush();
    // Seven writes and a flush follow the change, yet only one error line may appear. A second
    // would mean that the store complained again after the rebuild.
    EXPECT_EQ(error_lines(log), 1u);
    EXPECT_TRUE(log.contains("settings store \"" + path + "\": the file "));
    EXPECT_TRUE(store->saves_to_file());
    EXPECT_EQ(store->get_int("CurrentMoney"), 900);
  }
  Log log;
  log.set_echo(false, false);
  auto again = SqliteSettingsStore::open(path, log);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(error_lines(log), 0u);
  for (int level = 1; level <= 9; ++level) EXPECT_TRUE(again->has_key("Level" + std::to_string(level))) << level;
  EXPECT_EQ(again->get_int("CurrentMoney"), 900);
  EXPECT_EQ(again->get_string("Character2"), "Purchased");
  EXPECT_FALSE(again->has_key("Mode"));
  size_t aside = 0;
  // Each name adds 0 or 1. A set-aside WAL also carries ".corrupt-" in its name, so names with
  // "-wal" are left out and one set-aside store counts once.
  for (const auto& e : fs::directory_iterator(dir.path))
    aside += e.path().filename().string().find(".corrupt-") != std::string::npos &&
             e.path().filename().string().find("-wal") == std::string::npos;
  EXPECT_EQ(aside, GetParam().set_aside ? 1u : 0u);
}

// MovedOver puts a different file at the path, while CopiedOver, Truncated and Garbled change the
// same file in place. Checking only whether the path still leads to the opened file would miss the
// last three.
INSTANTIATE_TEST_SUITE_P(
    Changes, SqliteSettingsStoreUnderFoot,
    ::testing::Values(
        UnderFoot{"Deleted", [](const std::string& p, const std::string&) { fs::remove(p); }, false},
        UnderFoot{"DeletedWithItsWal",
                  [](const std::string& p, const std::string&) {
                    // fs::remove just returns false for a name that does not exist, so it does not
                    // matter which of the three are present.
                    for (const char* s : {"", "-wal", "-shm"}) fs::remove(p + s);
                  },
                  false},
        UnderFoot{"MovedOver", [](const std::string& p, const std::string& o) { fs::rename(o, p); }, true},
        UnderFoot{"CopiedOver", [](const std::string& p, const std::string& o) { write_bytes(p, read_bytes(o)); },
                  true},
        UnderFoot{"Truncated", [](const std::string& p, const std::string&) { ::truncate(p.c_str(), 0); }, true},
        UnderFoot{"Garbled",
                  [](const std::string& p, const std::string&) {
                    // Opening with both in and out keeps the existing content, so only the first
                    // 100 bytes, the size of the SQLite header, are replaced and the length stays
                    // the same.
                    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                    f.write(garbage(100, 7).data(), 100);
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, NewFileIsForThePlayerOnly) {
  TempDir dir;
  const std::string path = dir.file("settings.db");
  Log log;
  auto store = SqliteSettingsStore::open(path, log);
  ASSERT_NE(store, nullptr);
  // A write with the store still open makes sure that the -wal and -shm files exist when they are
  // checked; a clean close would remove them.
  store->set_int("CurrentMoney", 1);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((path + suffix).c_str(), &st), 0) << suffix;
    // The mask 0077 keeps the group and other bits: a mode of 0600 gives 0, while 0644 would give
    // 0044 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << path + suffix << " is open to others";
  }
}

// The parent of the path is a regular file, so no folder can be made there and there is nothing to
// read either. Unlike a blocked but readable store, this gives null, with the path in the log and
// the blocking file left as it was.
TEST(SqliteSettingsStore, NoStoreWhenThePathCannotHoldOne) {
  TempDir dir;
  write_bytes(dir.file("blocker"), "a file where a folder should be");
  const std::string path = dir.file("blocker/settings.db");
  Log log;
  log.set_echo(false, false);
  EXPECT_EQ(SqliteSettingsStore::open(path, log), nullptr);
  EXPECT_TRUE(log.contains(path));
  EXPECT_EQ(read_bytes(dir.file("blocker")), "a file where a folder should be");
}

// [SECTION] Recording

TEST(RecordingSettingsStore, RecordsWritesAndFlushesAndForwards) {
  // The recording store works on this object and on events, so both are declared before it and
  // outlive it.
  MemorySettingsStore inner;
  platform::EventLog events;
  platform::RecordingSettingsStore store(inner, events);
  store.set_int("CurrentMoney", 50);
  store.set_string("Character2", "Purchased");
  store.flush();

  auto writes = events.of_kind("settings write");
  ASSERT_EQ(writes.size(), 2u);
  // The value keeps its kind in the record: a number for set_int, text for set_string.
  EXPECT_EQ(writes[0].fields, (nlohmann::json{{"key", "CurrentMoney"}, {"value", 50}}));
  EXPECT_EQ(writes[1].fields, (nlohmann::json{{"key", "Character2"}, {"value", "Purchased"}}));
  EXPECT_EQ(events.count("settings flush"), 1u);
  // Read from the inner store directly, which shows that the writes were passed on and not only
  // recorded.
  EXPECT_EQ(inner.get_int("CurrentMoney"), 50);
  EXPECT_EQ(inner.get_string("Character2"), "Purchased");
}
