// Device services: identity, files, reachability, images, URL opener, quit, random numbers.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/image.h"

namespace platform {

class EventLog;
class Log;

// Decodes PNG/JPEG/... from memory with stb_image; an empty image (and a logged reason) on failure.
// Without `pixels` only the header is read: the size, with no rgba.
Bitmap decode_image(const std::vector<uint8_t>& bytes, std::string* error = nullptr, bool pixels = true);
std::optional<Bitmap> load_image_file(const std::string& path, std::string* error = nullptr, bool pixels = true);

// Opens links outside the game. Which way is the host's (platform/services/host_services.h): the
// desktop starts a program with the URL as its one argument (platform/desktop/spawn_launcher.h).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const std::string& url) = 0;
};

// Remembers the URLs instead of opening them: the headless runner's opener.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// A file written in the background by Device::write_file_async. Done once the device's poll()
// has seen the worker finish it; ok() says whether it was written.
class FileWrite {
 public:
  bool is_done() const { return done_; }
  bool ok() const { return ok_; }

 private:
  friend class Device;
  bool done_ = false;
  bool ok_ = false;
};

class Device {
 public:
  Device(std::string data_dir, Log& log, EventLog* events);
  // Waits for the background writes still queued: none is lost at exit (a folder task gives up).
  ~Device();

  // Created once (random, 32 hex digits) and kept in the data folder as "device-id".
  const std::string& unique_identifier();
  std::string platform_name() const { return platform_name_; }
  void set_platform_name(std::string name) { platform_name_ = std::move(name); }

  bool is_reachable() const { return reachable_; }
  void set_reachable(bool reachable);  // the override used by the hosts and scenarios

  const std::string& data_dir() const { return data_dir_; }
  // The data folder joined with a file name; the name must be a plain file name (no "/" or "..").
  std::string data_path(const std::string& file_name) const;
  // Written beside the target, synced and renamed over it: a crash leaves the old file or the new.
  bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
  bool write_text_file(const std::string& path, const std::string& text);
  // The same write on a worker thread, so the frame does not wait for the disk's sync. Writes run
  // in the order asked for; the result arrives through poll(), which logs a failure. Until then
  // the other file calls on that path wait for it, so they see the files in program order.
  std::shared_ptr<const FileWrite> write_file_async(const std::string& path, std::vector<uint8_t> bytes);
  // Other file work for the background writer (removing many files): run in order with the writes,
  // so it never meets one half done. It returns what failed, empty for success, and gives up early
  // once `stopping` is set (the device is going: a clean-up need not hold the exit up).
  using FolderTask = std::function<std::string(const std::atomic<bool>& stopping)>;
  std::shared_ptr<const FileWrite> run_with_writes(FolderTask task);
  // Starts the background writer's thread now rather than with the first write_file_async, for a
  // caller that knows writes will come in frames that should stay cheap.
  void start_background_writer();
  // Completes the background writes the worker has finished; the engine calls it once a frame.
  void poll();
  // Background writes handed to the worker that it has not finished; poll() completes the others.
  size_t writes_unfinished() const;
  std::optional<std::vector<uint8_t>> read_file(const std::string& path) const;
  std::optional<std::string> read_text_file(const std::string& path) const;
  bool file_exists(const std::string& path) const;
  bool delete_file(const std::string& path);

  void set_url_opener(std::unique_ptr<UrlOpener> opener) { opener_ = std::move(opener); }
  UrlOpener* url_opener() { return opener_.get(); }
  // Records "url opened" and hands the URL to the opener.
  bool open_url(const std::string& url);

  void quit();  // records "quit" and asks the host to stop
  bool quit_requested() const { return quit_requested_; }

  void seed(uint64_t s) { rng_.seed(s); }
  int random_range(int min_inclusive, int max_exclusive);  // min when the range is empty
  float random_value();                                    // [0, 1)
  std::mt19937_64& rng() { return rng_; }

  Log& log() { return log_; }

 private:
  std::string data_dir_;
  Log& log_;
  EventLog* events_;
  std::string device_id_;
  std::string platform_name_ = "Android";
  bool reachable_ = true;
  std::unique_ptr<UrlOpener> opener_;
  bool quit_requested_ = false;
  std::mt19937_64 rng_{12345};
  struct Writer;
  std::unique_ptr<Writer> writer_;  // started by the first background write
  void settle(const std::string& path) const;
};

// The user's data folder for the game: $XDG_DATA_HOME/torvane or ~/.local/share/torvane.
std::string default_data_dir();

}  // namespace platform
