// Device services: id file, data paths, atomic file writes, shell-free URL opener, image decoding.
#include "platform/services/device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/desktop/spawn_launcher.h"

namespace fs = std::filesystem;

namespace {

using platform::Bitmap;
using platform::Device;

// Gives each test its own empty folder, log and event list. Devices are handed log_ and events_
// from here and are created inside the test bodies, so they are gone before these members are.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, which is why the template is a writable
    // string and is copied to dir_ only after the call.
    std::string tmpl = (fs::path(::testing::TempDir()) / "torvane-device-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    log_.set_echo(false, false);  // the tests read the log instead
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Directory iteration has no defined order, so the names are sorted to let tests compare them
  // with a fixed list. Leftover temporary files show up here too.
  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  platform::Log log_;
  platform::EventLog events_;
};

// Upper-case digits do not count, so an otherwise well-formed upper-case id is rejected.
bool is_lower_hex_id(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// [SECTION] Identity

TEST_F(DeviceTest, IdIsCreatedOnceAndReadBackLater) {
  std::string first;
  {
    // The inner scope destroys this device, so the ones created later can learn the id only from
    // the folder.
    Device device(dir_.string(), log_, &events_);
    first = device.unique_identifier();
    EXPECT_EQ(device.unique_identifier(), first);
  }
  EXPECT_TRUE(is_lower_hex_id(first)) << first;
  // The file holds the bare id: a trailing newline would already make this comparison fail.
  EXPECT_EQ(*Device(dir_.string(), log_, nullptr).read_text_file((dir_ / "device-id").string()), first);

  Device later(dir_.string(), log_, nullptr);
  EXPECT_EQ(later.unique_identifier(), first);

  // The id belongs to the data folder, not to the machine or the process, so a second folder gets
  // a different one.
  const fs::path other = dir_ / "other";
  Device elsewhere(other.string(), log_, nullptr);
  EXPECT_NE(elsewhere.unique_identifier(), first);
  // A missing id file is the normal first start and must not be reported as a corrupt one.
  EXPECT_FALSE(log_.contains("corrupt"));
}

// The parameter is a std::string rather than a C string so that the case with a zero byte inside
// keeps its full length.
class DeviceIdFileTest : public DeviceTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeviceIdFileTest, CorruptIdFileIsReplacedAndLogged) {
  { std::ofstream(dir_ / "device-id", std::ios::binary) << GetParam(); }
  Device device(dir_.string(), log_, nullptr);
  const std::string id = device.unique_identifier();
  EXPECT_TRUE(is_lower_hex_id(id)) << id;
  EXPECT_TRUE(log_.contains("corrupt"));
  EXPECT_EQ(Device(dir_.string(), log_, nullptr).unique_identifier(), id);  // the new one is kept
}

// The near misses are 31 digits, 33 digits, 32 upper-case digits, and 32 bytes with a zero byte in
// the middle, which a length check alone would accept. That last literal is split after \0 because
// the digits that follow would otherwise be read as part of the octal escape.
INSTANTIATE_TEST_SUITE_P(DeviceIdFiles, DeviceIdFileTest,
                         ::testing::Values("", "\n", "not an id", "0123456789abcdef0123456789abcde",
                                           "0123456789abcdef0123456789abcdef0", "0123456789ABCDEF0123456789ABCDEF",
                                           std::string("0123456789abcdef\0"
                                                       "23456789abcdef0",
                                                       32)));

// [SECTION] Data folder and files

class DeviceDataPathTest : public DeviceTest, public ::testing::WithParamInterface<std::pair<std::string, bool>> {};

// A refused name yields an empty path as well as a log line, so callers can pass the result
// straight on and have the file operation fail.
TEST_P(DeviceDataPathTest, OnlyPlainFileNamesAreJoined) {
  const auto& [name, allowed] = GetParam();
  Device device(dir_.string(), log_, nullptr);
  const std::string path = device.data_path(name);
  if (allowed) {
    EXPECT_EQ(path, (dir_ / name).string());
    EXPECT_FALSE(log_.contains("refused"));
  } else {
    EXPECT_EQ(path, "");
    EXPECT_TRUE(log_.contains("refused"));
  }
}

// A leading dot is fine, but "x.." is refused although it has no separator: two dots need not be a
// whole path component to rule a name out.
INSTANTIATE_TEST_SUITE_P(DeviceDataPaths, DeviceDataPathTest,
                         ::testing::Values(std::pair<std::string, bool>{"Pelmora_MoreApps.json", true},
                                           std::pair{"MoreAppIcon_0.png", true}, std::pair{".hidden", true},
                                           std::pair{"", false}, std::pair{".", false}, std::pair{"..", false},
                                           std::pair{"../escape", false}, std::pair{"a/b", false},
                                           std::pair{"/etc/passwd", false}, std::pair{"x..", false}));

TEST_F(DeviceTest, WriteCreatesFoldersAndReplacesWholeFile) {
  // The test creates neither "data" nor "nested"; both have to exist by the time the first write
  // returns.
  Device device((dir_ / "data").string(), log_, nullptr);
  const std::string path = (dir_ / "data" / "nested" / "file.txt").string();
  ASSERT_TRUE(device.write_text_file(path, "a longer first version"));
  // The second text is shorter on purpose. Writing over the old file without truncating it would
  // leave the tail of the first version behind.
  ASSERT_TRUE(device.write_text_file(path, "short"));
  EXPECT_EQ(*device.read_text_file(path), "short");
  // The temporary file went away with the rename.
  EXPECT_EQ(names_in(dir_ / "data" / "nested"), std::vector<std::string>{"file.txt"});

  // Zero bytes at the start, middle and end show that the length travels with the data and nothing
  // stops at a terminator.
  const std::vector<uint8_t> binary = {0, 1, 0, 255, 0};
  ASSERT_TRUE(device.write_file(path, binary));
  EXPECT_EQ(*device.read_file(path), binary);
  EXPECT_TRUE(device.file_exists(path));
  EXPECT_TRUE(device.delete_file(path));
  EXPECT_FALSE(device.file_exists(path));
  // Deleting reports whether a file was removed, so the second call returns false, and like the
  // failed read after it this adds nothing to the log.
  EXPECT_FALSE(device.delete_file(path));
  EXPECT_FALSE(device.read_file(path).has_value());
  EXPECT_TRUE(log_.lines().empty()) << log_.lines().front().text;  // a missing file is no error
}

TEST_F(DeviceTest, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
  Device device(dir_.string(), log_, nullptr);
  const std::string path = device.data_path("keep.txt");
  ASSERT_TRUE(device.write_text_file(path, "old"));
  // Writing over a folder cannot succeed; neither may a write under a file.
  fs::create_directory(dir_ / "folder");
  // The target is an existing folder, so a finished temporary file could not be renamed onto it.
  // The listing at the end proves that such a temporary is removed on this path too.
  EXPECT_FALSE(device.write_text_file((dir_ / "folder").string(), "new"));
  EXPECT_FALSE(device.write_text_file((dir_ / "keep.txt" / "under").string(), "new"));
  // data_path refuses this name and returns an empty string, so this also checks that writing to
  // an empty path fails instead of creating something.
  EXPECT_FALSE(device.write_text_file(device.data_path("../bad"), "new"));
  EXPECT_TRUE(log_.contains("cannot"));
  EXPECT_EQ(*device.read_text_file(path), "old");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"folder", "keep.txt"}));
}

// Polls like the engine's frames until the background write is done (or five seconds pass).
void poll_until_done(Device& device, const platform::FileWrite& write) {
  // Running out of tries is not reported here, so callers check is_done() themselves afterwards.
  // The second check inside the loop skips the sleep once the poll has delivered the result.
  for (int i = 0; i < 5000 && !write.is_done(); ++i) {
    device.poll();
    if (!write.is_done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(DeviceTest, BackgroundWriteCompletesThroughPollAndFilesReadInProgramOrder) {
  Device device(dir_.string(), log_, nullptr);
  const std::string path = device.data_path("cache.json");
  ASSERT_TRUE(device.write_text_file(path, "old"));
  // Both writes go to the same path, so their order decides the final content: "newer" has to win
  // over "new".
  auto first = device.write_file_async(path, {'n', 'e', 'w'});
  auto second = device.write_file_async(path, {'n', 'e', 'w', 'e', 'r'});
  // Whatever the worker has done, the result is only reported by a poll.
  EXPECT_FALSE(first->is_done());
  // A read after the writes sees the last of them, as it would after two plain writes.
  EXPECT_EQ(*device.read_text_file(path), "newer");
  // Waiting for the second write is enough, because writes finish in the order they were queued;
  // the assertion on the first one checks just that.
  poll_until_done(device, *second);
  ASSERT_TRUE(first->is_done());
  EXPECT_TRUE(first->ok());
  EXPECT_TRUE(second->ok());
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"cache.json"});
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DeviceTest, FailedBackgroundWriteIsLoggedAtThePollAndKeepsTheOldFile) {
  Device device(dir_.string(), log_, nullptr);
  fs::create_directory(dir_ / "folder");
  // The call itself does not report the failure. The caller learns of it from ok() once a poll has
  // marked the write done, and the log line appears at the same time.
  auto write = device.write_file_async((dir_ / "folder").string(), {'x'});
  poll_until_done(device, *write);
  ASSERT_TRUE(write->is_done());
  EXPECT_FALSE(write->ok());
  EXPECT_TRUE(log_.contains("cannot write"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"folder"});
}

TEST_F(DeviceTest, QueuedBackgroundWritesLandBeforeTheDeviceGoes) {
  const std::string path = (dir_ / "icon.png").string();
  {
    Device device(dir_.string(), log_, nullptr);
    // The handles are dropped and nothing polls, yet all the writes must still be carried out.
    // Each one fills the file with its own index, so the first byte tells which write came last.
    for (int i = 0; i < 20; ++i) device.write_file_async(path, std::vector<uint8_t>(1000, static_cast<uint8_t>(i)));
  }
  // The file is read with a plain stream after the device is destroyed, so the ordering that the
  // device gives its own reads cannot hide a write that was lost.
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(bytes[0], 19) << "the last write asked for is the one on disk";
}

// A folder task meets every file whole: the writes asked for before it are done, those after it
// not begun, and a failure it reports is logged at the poll like a write's.
TEST_F(DeviceTest, FolderTaskRunsInOrderWithTheWrites) {
  Device device(dir_.string(), log_, nullptr);
  std::vector<std::string> seen;
  // A megabyte on each side of the task makes the writes slow enough for a wrong order to have a
  // chance of showing.
  device.write_file_async(device.data_path("before.png"), std::vector<uint8_t>(1 << 20, 'b'));
  // The task runs in the background and fills seen by reference, so the list may be read only
  // after the task is done. The text it returns is the reason for a failure, which turns ok()
  // false and goes to the log.
  auto task = device.run_with_writes([&](const std::atomic<bool>&) {
    for (const auto& e : fs::directory_iterator(dir_)) seen.push_back(e.path().filename().string());
    return std::string("could not tidy the folder");
  });
  auto after = device.write_file_async(device.data_path("after.png"), std::vector<uint8_t>(1 << 20, 'a'));
  poll_until_done(device, *after);
  ASSERT_TRUE(task->is_done());
  EXPECT_FALSE(task->ok());
  EXPECT_TRUE(log_.contains("could not tidy the folder"));
  // Exactly one name means that the first write had already renamed its temporary file and that
  // the second had not yet created one.
  EXPECT_EQ(seen, std::vector<std::string>{"before.png"});
}

// A long clean-up still queued or running as the device goes gives up rather than hold the exit.
TEST_F(DeviceTest, FolderTaskGivesUpWhenTheDeviceGoes) {
  // Atomic because the task sets it in the background, and declared outside the block so that it
  // outlives the device whose destruction ends the task.
  std::atomic<bool> told{false};
  {
    Device device(dir_.string(), log_, nullptr);
    device.run_with_writes([&](const std::atomic<bool>& stopping) {
      // Left alone, the loop would take at least 20 seconds and finish with the flag still false.
      // A task that was dropped without running would leave told false as well, so a queued task
      // has to be started with the flag already set.
      for (int i = 0; i < 20000 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      told = stopping.load();
      return std::string();
    });
  }
  EXPECT_TRUE(told) << "the task ran to its end without being told the device was going";
}

TEST_F(DeviceTest, ReadingAFolderFailsSoftly) {
  Device device(dir_.string(), log_, nullptr);
  EXPECT_FALSE(device.read_file(dir_.string()).has_value());
  // The path does exist, but only regular files count as files here. Unlike a missing file,
  // reading a folder leaves a line in the log.
  EXPECT_FALSE(device.file_exists(dir_.string()));
  EXPECT_TRUE(log_.contains("not a regular file"));
}

// [SECTION] Services that record events

TEST_F(DeviceTest, ServicesRecordWhatWasAsked) {
  Device device(dir_.string(), log_, &events_);
  EXPECT_FALSE(device.open_url("https://example.invalid/none"));  // no opener yet
  EXPECT_TRUE(log_.contains("no URL opener"));

  auto opener = std::make_unique<platform::RecordingUrlOpener>();
  // Ownership moves into the device below, so this plain pointer is kept for looking at the
  // recording and is valid only while the device holds the opener.
  auto* recorded = opener.get();
  device.set_url_opener(std::move(opener));
  // The space stays as it is: the device passes the URL on without encoding it.
  EXPECT_TRUE(device.open_url("https://example.invalid/page?id=a b"));
  EXPECT_EQ(recorded->opened, std::vector<std::string>{"https://example.invalid/page?id=a b"});

  device.set_reachable(false);
  EXPECT_FALSE(device.is_reachable());
  device.quit();
  EXPECT_TRUE(device.quit_requested());

  // The attempt without an opener is recorded as well, which is why two events are expected and
  // the successful one has index 1.
  const auto opened = events_.of_kind("url opened");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].fields["url"], "https://example.invalid/page?id=a b");
  const auto reach = events_.of_kind("reachability");
  ASSERT_EQ(reach.size(), 1u);
  EXPECT_EQ(reach[0].fields["reachable"], false);
  EXPECT_EQ(events_.count("quit"), 1u);
}

// [SECTION] URL opener

class SpawnUrlOpenerTest : public DeviceTest {
 protected:
  // A helper that writes its argument count and first argument; the opener under test runs it.
  std::string write_helper() {
    // The script writes with printf '%s' so that neither a newline nor an interpretation of the
    // argument creeps into the files. The temporary stream closes at the end of its statement,
    // which matters because Linux refuses to execute a file that is still open for writing.
    const fs::path script = dir_ / "helper.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$#\" > '" << (dir_ / "argc").string() << "'\n"
                          << "printf '%s' \"$1\" > '" << (dir_ / "argv1").string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(SpawnUrlOpenerTest, UrlArrivesAsOneArgumentAndRunsNothing) {
  // Each shell trick would touch a marker if a shell ever saw the URL.
  const std::string mark = (dir_ / "PWNED").string();
  // Each marker stands for one shell construct: 1 for command substitution, 2 for a command after
  // a semicolon, 3 for backticks and 4 for redirection. The quotes, wildcard, backslash, %s and
  // final newline would reveal any splitting, expansion, formatting or trimming of the argument.
  const std::string url = "http://x/$(touch " + mark + "1);touch " + mark + "2 | echo \"a b\" && `touch " + mark +
                          "3` > " + mark + "4 'q' * ~ \\ %s\n";
  platform::SpawnUrlOpener opener(write_helper());
  ASSERT_TRUE(opener.open(url));
  int status = -1;
  // open() returns while the helper may still be running, so its output files can be read only
  // after it has exited.
  ASSERT_EQ(::waitpid(opener.last_pid(), &status, 0), opener.last_pid());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(dir_ / "argc"), "1");
  EXPECT_EQ(slurp(dir_ / "argv1"), url);
  for (const char* n : {"1", "2", "3", "4"}) EXPECT_FALSE(fs::exists(mark + n)) << mark + n;
}

TEST_F(SpawnUrlOpenerTest, RefusesWhatCannotBeAUrlOrAProgram) {
  platform::SpawnUrlOpener opener(write_helper());
  EXPECT_FALSE(opener.open(""));
  EXPECT_FALSE(opener.open("--help"));  // would reach the program as an option
  // The pid stays at -1 because both texts are turned down before any process is started.
  EXPECT_EQ(opener.last_pid(), -1);
  EXPECT_FALSE(fs::exists(dir_ / "argc"));

  // A program that cannot be started is reported by open() itself, not later through an exit
  // status.
  platform::SpawnUrlOpener missing((dir_ / "no-such-program").string());
  EXPECT_FALSE(missing.open("https://example.invalid/"));
}

TEST_F(SpawnUrlOpenerTest, ExitedProgramsAreReapedOnTheNextOpen) {
  platform::SpawnUrlOpener opener("true");  // found on PATH
  ASSERT_TRUE(opener.open("https://example.invalid/1"));
  const int first = opener.last_pid();
  // Wait until the child has exited and is a zombie waiting to be collected.
  const std::string stat_path = "/proc/" + std::to_string(first) + "/stat";
  bool zombie = false;
  // Waits about 2.5 seconds at most, in 500 steps of 5 ms. Opening again before the child has
  // exited would find nothing to collect and make the test fail by chance.
  for (int i = 0; i < 500 && !zombie; ++i) {
    std::ifstream in(stat_path);
    // The state is the third field of the stat line. Splitting at white space finds it because the
    // program's name, "true", contains no space.
    std::string pid, comm, state;
    in >> pid >> comm >> state;
    zombie = state == "Z";
    if (!zombie) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(zombie);
  // Collecting finished children is a side effect of opening, so it takes a second call to clear
  // the first child.
  ASSERT_TRUE(opener.open("https://example.invalid/2"));
  // Signal 0 delivers nothing and only asks whether the process exists. A zombie still counts as
  // existing, so a failure here means it has really been collected.
  EXPECT_NE(::kill(first, 0), 0);  // gone from the process table
  ::waitpid(opener.last_pid(), nullptr, 0);
}

// [SECTION] Images

std::vector<uint8_t> encode_png(int w, int h, int channels, const std::vector<uint8_t>& pixels) {
  // The encoder passes its output to the callback, which appends it to this vector through the
  // context pointer. Rows are packed without padding, so pixels must hold w * h * channels bytes.
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

TEST(DeviceImage, DecodesPngIntoRgba) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0,   255, 0,   128, 0, 0, 255, 0,
                                     1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7,   6};
  // Starts with text in it to prove that a successful decode clears an earlier error.
  std::string error = "stale";
  Bitmap img = platform::decode_image(encode_png(3, 2, 4, rgba), &error);
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  // Colours next to an alpha of 128 or 4 come back unchanged, so the decoder does not multiply
  // them by alpha.
  EXPECT_EQ(img.rgba, rgba);
  EXPECT_EQ(error, "");

  // Three-channel pictures come out opaque.
  Bitmap rgb = platform::decode_image(encode_png(2, 1, 3, {10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(rgb.rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));

  // The size alone, for a host that draws nothing.
  Bitmap size_only = platform::decode_image(encode_png(3, 2, 4, rgba), &error, false);
  // With the last argument false the size is still filled in while the pixel buffer stays empty,
  // so an empty buffer alone does not mean that decoding failed.
  EXPECT_EQ(size_only.width, 3);
  EXPECT_EQ(size_only.height, 2);
  EXPECT_TRUE(size_only.rgba.empty());
}

TEST(DeviceImage, BadOrHugeDataGivesEmptyImageAndReason) {
  const std::vector<uint8_t> png = encode_png(1, 1, 4, {1, 2, 3, 4});
  // The last entry is a well-formed picture of 9000 by 1 pixels: it needs little memory, and its
  // width alone gets it refused.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),  // cut short
      encode_png(9000, 1, 1, std::vector<uint8_t>(9000, 7)),            // wider than allowed
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    std::string error;
    EXPECT_TRUE(platform::decode_image(bad[i], &error).empty()) << i;
    EXPECT_FALSE(error.empty()) << i;
  }
}

TEST_F(DeviceTest, LoadsImageFileOrSaysWhyNot) {
  Device device(dir_.string(), log_, nullptr);
  const std::string path = device.data_path("MoreAppIcon_0.png");
  ASSERT_TRUE(device.write_file(path, encode_png(2, 2, 4, std::vector<uint8_t>(16, 200))));
  std::string error;
  auto img = platform::load_image_file(path, &error);
  ASSERT_TRUE(img.has_value()) << error;
  EXPECT_EQ(img->width, 2);

  EXPECT_FALSE(platform::load_image_file(device.data_path("missing.png"), &error).has_value());
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  // The file keeps its .png name but now holds text, so the content and not the extension decides
  // whether it loads.
  ASSERT_TRUE(device.write_text_file(path, "<html>not found</html>"));
  EXPECT_FALSE(platform::load_image_file(path, &error).has_value());
  EXPECT_FALSE(error.empty());
}

// [SECTION] Random numbers and folders

TEST_F(DeviceTest, RandomRangeStaysInsideAndCoversEnds) {
  Device device(dir_.string(), log_, nullptr);
  // An empty or reversed range gives back its first argument instead of failing.
  EXPECT_EQ(device.random_range(5, 5), 5);
  EXPECT_EQ(device.random_range(5, 2), 5);
  // A fixed seed makes the draws below repeatable, so the check that both ends turn up cannot fail
  // now and then.
  device.seed(7);
  bool low = false, high = false;
  for (int i = 0; i < 1000; ++i) {
    const int v = device.random_range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    low |= v == -2;
    // The upper bound is excluded, so from -2 to 3 the largest possible value is 2. With five
    // possible values, 1000 draws are plenty to meet both ends.
    high |= v == 2;
    const float f = device.random_value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  EXPECT_TRUE(low && high);
}

TEST(DeviceDataDir, FollowsXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied before setenv runs, since changing the environment may invalidate what
  // getenv returned. After this the old pointers serve only to tell whether a variable was set at
  // all.
  const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(platform::default_data_dir(), "/xdg/data/torvane");
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(platform::default_data_dir(), "/home/player/.local/share/torvane");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::default_data_dir(), "/home/player/.local/share/torvane");

  // The environment is shared by the whole process, so later tests would see the changes.
  // XDG_DATA_HOME is already unset at this point and needs restoring only if it existed, whereas
  // HOME still holds the test's value and has to be either restored or removed.
  if (old_xdg) ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  if (old_home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
