// Device services: id file, data folder, files, images, the URL opener the host set, random numbers.
#include "platform/services/device.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/services/host_services.h"

// Decoded images come from downloads too: anything wider or taller than this is refused before
// stb_image allocates for it.
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

constexpr int kMaxImageSide = STBI_MAX_DIMENSIONS;

// Reads errno as it stands, so call it before anything else that may change it, such as close() or
// unlink().
std::string errno_text() {
  return std::strerror(errno);
}

// Accepts just the form make_device_id() produces: 32 digits, lowercase. The same id in uppercase
// fails.
bool is_valid_device_id(const std::string& id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Drops whitespace at both ends, such as the newline an editor leaves in the id file; text of
// nothing but whitespace comes back empty.
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string make_device_id() {
  unsigned char raw[16];
  // sodium_init() returns 0 the first time, 1 when it was already done and -1 on failure, so both
  // 0 and 1 allow its generator.
  if (sodium_init() >= 0) {
    randombytes_buf(raw, sizeof raw);
  } else {
    std::random_device rd;
    for (auto& b : raw) b = static_cast<unsigned char>(rd());
  }
  // Two digits for each of the 16 bytes and one place for the terminator: 33.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// Writes all of `data`, retrying short writes and interrupted calls.
bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves the start forward: 10 bytes with 4 written leaves 6 for the next turn.
    // Empty data never enters the loop and counts as written.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes beside the target and renames over it, so a crash leaves the old file or the new one,
// never half of one. Empty on success, else what failed, for "Device: " + it. Touches no log:
// the background writer runs it off the main thread.
std::string write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) {
    std::filesystem::create_directories(p.parent_path(), ec);
    if (ec) return "cannot create folder " + p.parent_path().string() + ": " + ec.message();
  }
  // The temporary file shares the target's folder because rename() replaces a file in one step
  // only within one file system. mkstemp() fills in the X's in place, so `tmp` holds the real name
  // afterwards.
  std::string tmp = path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return "cannot write " + path + ": " + errno_text();
  // The sync comes before the rename: otherwise the new name could reach the disk ahead of its
  // contents, and a crash would leave a damaged file.
  const bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // Saved now, since close() may overwrite errno.
  const std::string why = ok ? "" : errno_text();
  ::close(fd);
  // The rename runs only after a full write and sync. The message then takes the saved reason if
  // those failed, or the current errno if the rename did, and is built before unlink() can change
  // it.
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string error = "cannot write " + path + ": " + (ok ? errno_text() : why);
    ::unlink(tmp.c_str());
    return error;
  }
  return "";
}

}  // namespace

// [SECTION] Background writes

// The host's background worker does the writing (a thread of its own on the desktop). The main
// thread queues jobs and collects finished ones in poll(); `pending` holds the paths not yet
// written, for the calls that must wait for them.
struct Device::Writer {
  struct Job {
    std::string path;
    std::vector<uint8_t> bytes;
    std::shared_ptr<FileWrite> result;
    std::string error;
    FolderTask task;  // instead of a write, when set
  };

  // Guards `queue`, `finished` and `pending`, which the main thread and the worker both touch.
  std::mutex mutex;
  // Signalled after each job, to wake a settle() waiting for its path.
  std::condition_variable changed;
  std::deque<Job> queue;
  std::vector<Job> finished;
  // A multiset, because one path may be queued several times; it is settled when the last of those
  // writes is done.
  std::multiset<std::string> pending;
  std::atomic<bool> stopping{false};
  // Last: destroyed first, finishing every queued write while the members above still exist.
  std::unique_ptr<BackgroundWorker> worker = make_background_worker(BackgroundWorker::AtExit::Finish);

  // One posted job per queued write, so the writes keep their order.
  void write_next() {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The lock covers only the taking of the job. The slow work runs without it, so the main
      // thread can queue and poll meanwhile.
      job = std::move(queue.front());
      queue.pop_front();
    }
    job.error = job.task ? job.task(stopping) : write_atomically(job.path, job.bytes);
    // Lets go of whatever the task captured here on the worker, before the job is handed to
    // poll().
    job.task = nullptr;
    // Freed here, not where poll() drops the job: giving back a few megabytes costs the freeing
    // thread half a millisecond.
    std::vector<uint8_t>().swap(job.bytes);
    std::lock_guard<std::mutex> lock(mutex);
    // Erasing by iterator removes one entry. Erasing by value would remove every entry for the
    // path and let settle() return with a later write still queued.
    pending.erase(pending.find(job.path));
    finished.push_back(std::move(job));
    changed.notify_all();
  }
};

Device::~Device() {
  // Tells folder tasks to give up before the members go. Destroying `writer_` then ends its
  // worker, which finishes the queued writes first.
  if (writer_) writer_->stopping = true;
}

void Device::start_background_writer() {
  // A second call keeps the existing writer and its queue.
  if (!writer_) writer_ = std::make_unique<Writer>();
  writer_->worker->start();
}

std::shared_ptr<const FileWrite> Device::write_file_async(const std::string& path, std::vector<uint8_t> bytes) {
  auto result = std::make_shared<FileWrite>();
  if (path.empty()) {
    log_.error("Device: write_file got an empty path");
    // No job will report this one, so it is done at once, with ok() false, and needs no poll().
    result->done_ = true;
    return result;
  }
  if (!writer_) writer_ = std::make_unique<Writer>();
  {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    // Marked pending before the job is posted, so a read of the same path straight after this call
    // already waits for it.
    writer_->pending.insert(path);
    writer_->queue.push_back({path, std::move(bytes), result, {}, {}});
  }
  // Posted after the lock is released: a worker without threads runs write_next() right here, and
  // that takes the same mutex. The plain pointer stays good because the worker is destroyed before
  // the rest of the Writer.
  writer_->worker->post([w = writer_.get()] { w->write_next(); });
  return result;
}

std::shared_ptr<const FileWrite> Device::run_with_writes(FolderTask task) {
  auto result = std::make_shared<FileWrite>();
  if (!writer_) writer_ = std::make_unique<Writer>();
  {
    // Under no file's path: nothing settles on it.
    std::lock_guard<std::mutex> lock(writer_->mutex);
    // write_next() erases one pending entry for every job, so a task needs one as well.
    writer_->pending.insert("");
    writer_->queue.push_back({"", {}, result, {}, std::move(task)});
  }
  writer_->worker->post([w = writer_.get()] { w->write_next(); });
  return result;
}

size_t Device::writes_unfinished() const {
  // Jobs that are finished but not yet collected by poll() are not counted.
  return writer_ ? writer_->worker->unfinished() : 0;
}

void Device::poll() {
  if (!writer_) return;
  std::vector<Writer::Job> done;
  {
    std::lock_guard<std::mutex> lock(writer_->mutex);
    // Takes the whole list in one swap, so logging and completing below do not hold up the worker.
    done.swap(writer_->finished);
  }
  for (Writer::Job& job : done) {
    if (!job.error.empty()) log_.error("Device: " + job.error);
    // Results change on the polling thread, not on the worker, which is why FileWrite needs no
    // lock of its own.
    job.result->ok_ = job.error.empty();
    job.result->done_ = true;
  }
}

void Device::settle(const std::string& path) const {
  if (!writer_) return;
  std::unique_lock<std::mutex> lock(writer_->mutex);
  // Waits until no write for this path is queued or running; the FileWrite still reads as not done
  // until poll(). A job must not wait here for a path queued behind it, as jobs run one at a time
  // and that write could never start.
  writer_->changed.wait(lock, [&] { return writer_->pending.count(path) == 0; });
}

// [SECTION] Images

Bitmap decode_image(const std::vector<uint8_t>& bytes, std::string* error, bool pixels_wanted) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return Bitmap{};
  };
  if (bytes.empty()) return fail("no image data");
  // stb_image takes the length as an int; a larger size would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image data too large");
  const int len = static_cast<int>(bytes.size());

  int w = 0, h = 0, channels = 0;
  // Reads the header alone, so an oversized image is turned away before memory for its pixels is
  // taken.
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
    return fail(std::string("cannot decode image: ") + stbi_failure_reason());
  if (w > kMaxImageSide || h > kMaxImageSide)
    return fail("image " + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
                std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide));
  if (!pixels_wanted) {
    if (error) error->clear();
    return Bitmap{w, h, {}};
  }

  // The 4 asks for RGBA whatever the file holds, while `channels` still reports the file's own
  // count. The copy below relies on four bytes a pixel, at most 8192 x 8192 x 4 = 268435456.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
  if (!pixels) return fail(std::string("cannot decode image: ") + stbi_failure_reason());
  Bitmap img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  if (error) error->clear();
  return img;
}

std::optional<Bitmap> load_image_file(const std::string& path, std::string* error, bool pixels) {
  std::error_code ec;
  // With `ec` given, a path that cannot be examined yields false rather than an exception; a
  // folder is refused here too.
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "no image file at " + path;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // fread() returns 0 at the end of the file and on an error alike; ferror() tells them apart
    // and must be asked before the file is closed.
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
      if (error) *error = "cannot read image file " + path;
      return std::nullopt;
    }
  } else {
    if (error) *error = "cannot open image file " + path + ": " + errno_text();
    return std::nullopt;
  }
  // Collected locally so the path can be put in front, and because `error` may be null.
  std::string why;
  Bitmap img = decode_image(bytes, &why, pixels);
  if (img.empty()) {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  }
  if (error) error->clear();
  return img;
}

// [SECTION] Device

Device::Device(std::string data_dir, Log& log, EventLog* events)
    : data_dir_(std::move(data_dir)), log_(log), events_(events) {}

// The id comes from memory, then from the file, then is made new. A missing file leads quietly to
// a new id; one with bad contents is logged and overwritten.
const std::string& Device::unique_identifier() {
  if (!device_id_.empty()) return device_id_;
  const std::string path = data_path("device-id");
  if (auto text = read_text_file(path)) {
    std::string id = trim(*text);
    if (is_valid_device_id(id)) {
      device_id_ = std::move(id);
      return device_id_;
    }
    log_.error("Device: device id file " + path + " is corrupt; making a new id");
  }
  // Kept in memory before it is stored, so later calls return the same id even when the write
  // fails.
  device_id_ = make_device_id();
  if (!write_text_file(path, device_id_))
    log_.error("Device: device id could not be stored in " + path + "; it holds for this run only");
  return device_id_;
}

void Device::set_reachable(bool reachable) {
  reachable_ = reachable;
  // Recorded on every call, even when the value does not change.
  if (events_) events_->record("reachability", {{"reachable", reachable}});
}

std::string Device::data_path(const std::string& file_name) const {
  // ".." is refused anywhere in the name, so "a..b" fails too. A NUL is refused because the system
  // calls would see the path end there.
  const bool bad = file_name.empty() || file_name == "." || file_name.find('/') != std::string::npos ||
                   file_name.find("..") != std::string::npos || file_name.find('\0') != std::string::npos;
  if (bad) {
    log_.error("Device: refused data file name \"" + file_name + "\": it must be a plain file name");
    // The file calls here treat an empty path as a failure, so a refused name can be passed on to
    // them.
    return "";
  }
  return (std::filesystem::path(data_dir_) / file_name).string();
}

bool Device::write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) {
    log_.error("Device: write_file got an empty path");
    return false;
  }
  // Without this wait, an older background write of the same path could land afterwards and
  // replace these newer bytes.
  settle(path);
  const std::string error = write_atomically(path, bytes);
  if (!error.empty()) log_.error("Device: " + error);
  return error.empty();
}

bool Device::write_text_file(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<std::vector<uint8_t>> Device::read_file(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  settle(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is an ordinary answer (no cache yet); anything else is worth a line.
    if (errno != ENOENT) log_.error("Device: cannot read " + path + ": " + errno_text());
    return std::nullopt;
  }
  struct stat st {};
  // Checks the file already open, so the answer holds for what is read below. The check is needed
  // because opening a folder for reading succeeds.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    log_.error("Device: cannot read " + path + ": not a regular file");
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  // The size only saves regrowing the vector; the loop reads to the real end even if the file has
  // changed length.
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      log_.error("Device: cannot read " + path + ": " + errno_text());
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> Device::read_text_file(const std::string& path) const {
  auto bytes = read_file(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Device::file_exists(const std::string& path) const {
  struct stat st {};
  if (path.empty()) return false;
  // A file whose first write is still queued counts as existing once that write has landed.
  settle(path);
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Device::delete_file(const std::string& path) {
  if (path.empty()) return false;
  // A write still queued would otherwise bring the file back after its removal.
  settle(path);
  if (::unlink(path.c_str()) == 0) return true;
  // A file that was already gone gives false too, but without a log line.
  if (errno != ENOENT) log_.error("Device: cannot delete " + path + ": " + errno_text());
  return false;
}

bool Device::open_url(const std::string& url) {
  // Recorded before the opener is tried, so the event shows the request, not its success.
  if (events_) events_->record("url opened", {{"url", url}});
  if (!opener_) {
    log_.error("Device: no URL opener to open " + url);
    return false;
  }
  if (!opener_->open(url)) {
    log_.error("Device: could not open " + url);
    return false;
  }
  return true;
}

void Device::quit() {
  if (events_) events_->record("quit");
  // Only raises the flag; the frame goes on until the host reads quit_requested().
  quit_requested_ = true;
}

int Device::random_range(int min_inclusive, int max_exclusive) {
  if (max_exclusive <= min_inclusive) return min_inclusive;
  // The distribution includes both ends, hence the - 1: random_range(0, 3) gives 0, 1 or 2. It
  // also requires min <= max, which the check above ensures.
  return std::uniform_int_distribution<int>(min_inclusive, max_exclusive - 1)(rng_);
}

float Device::random_value() {
  // 24 random bits scaled by 2^-24 are exact floats below 1; uniform_real_distribution<float>
  // can round up to 1.0.
  return static_cast<float>(rng_() >> 40) * (1.0f / 16777216.0f);
}

std::string default_data_dir() {
  // Relative XDG paths are to be ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return (std::filesystem::path(xdg) / "torvane").string();
  // An empty HOME counts as unset, since joining it would give a path relative to the working
  // folder.
  if (const char* home = std::getenv("HOME"); home && home[0])
    return (std::filesystem::path(home) / ".local" / "share" / "torvane").string();
  // The last resort is relative, so it depends on the folder the game is started from.
  return "torvane-data";
}

}  // namespace platform
