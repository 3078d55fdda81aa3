// The cross-promotion panel's controller: downloads the descriptor of the maker's other apps,
// caches it in the data folder, and runs the display cycles that pick, show and open one app.
#include "crosspromo/MoreAppsHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "ads/BundleIdList.h"
#include "ads/PromoRefresh.h"
#include "analytics/GoogleAnalytics_Amazon.h"
#include "analytics/GoogleAnalytics_Android.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/background_worker.h"
#include "platform/services/host_services.h"
#include "platform/services/image_decoder.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "platform/ui/list_widget.h"
#include "shared/SettingsKeys.h"

MoreAppsHandler* MoreAppsHandler::instance = nullptr;

// The in-house banner's timer refreshes whichever panel is the instance then.
[[maybe_unused]] static const bool kPromoRefreshHandedIn = (ads::set_promo_refresh([] {
                                                              if (MoreAppsHandler* shelf = MoreAppsHandler::instance)
                                                                shelf->start_sequence(shelf->updateUI(false));
                                                            }),
                                                            true);
bool MoreAppsHandler::_updatesChecked = false;

void MoreAppsHandler::reflect(platform::TypeBuilder<MoreAppsHandler>& t) {
  t.field("logOn", &MoreAppsHandler::logOn);
  t.field("configFileUrl", &MoreAppsHandler::configFileUrl);
  t.field("link", &MoreAppsHandler::link);
  t.field("timeCheck", &MoreAppsHandler::timeCheck);
  t.op("checkForUpdates", &MoreAppsHandler::checkForUpdates);
  t.op("updateUI", &MoreAppsHandler::StartUpdateUI);
}
TORVANE_REGISTER(MoreAppsHandler)

namespace {

constexpr float kIconPixelsPerUnit = 40.0f;
// A tap made while paused leaves the game crawling instead of frozen (the tap's last step).
constexpr float kTimeScaleAfterPausedTap = 0.01f;

void log_error(const std::string& text) {
  if (platform::Engine* e = platform::Engine::current_or_null()) e->log().error(text);
}

// "Version" is read from its text: a whole number or a string holding one, within 32 bits;
// anything else (7.5, "abc", out of range) is 0.
int read_version(const nlohmann::json& doc) {
  auto it = doc.find(MoreAppsHandler::KEY_VERSION);
  if (it == doc.end()) return 0;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : 0;
  }
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : 0;
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : 0;
  }
  return 0;
}

std::string text_member(const nlohmann::json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Icons are shown at most 80 pixels square; a bigger file is shrunk as it is decoded, and one
// declaring more than 4096 on a side is refused before anything is allocated for it.
constexpr platform::ImageLimits kIconLimits{4096, 256, 256};

std::shared_ptr<const platform::Sprite> icon_from(std::shared_ptr<const platform::Bitmap> image, int index) {
  auto sprite = std::make_shared<platform::Sprite>();
  sprite->image = std::move(image);
  sprite->pixels_per_unit = kIconPixelsPerUnit;  // the whole image, pivot at its centre
  sprite->name = MoreAppsHandler::kIconFilePrefix + std::to_string(index);
  return sprite;
}

// One decoded picture per app, shared by every controller of the run. The icon file is fetched
// again on every cycle, usually with the same bytes: those are not decoded a second time.
struct IconCache {
  explicit IconCache(platform::Engine&) {}
  struct Entry {
    size_t key = 0;  // hash of the file's bytes the picture was decoded from
    bool decoded = false;
    std::shared_ptr<const platform::Sprite> sprite;  // empty when those bytes did not decode
  };
  static size_t key_of(const std::vector<uint8_t>& bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::map<std::string, Entry> by_app;
  // Bytes of each icon cache file the run knows of (written, or found by the cleaning).
  std::map<int, uintmax_t> file_bytes;
  uintmax_t total() const {
    uintmax_t n = 0;
    for (const auto& [index, bytes] : file_bytes) n += bytes;
    return n;
  }
};

// A whole file, read off the frame as Device::read_file reads it: nothing when it is missing, and
// `error` says why when it is there but cannot be read.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

// An icon cache file read, hashed and decoded on the panel's worker; the display cycle polls `done`.
struct IconJob {
  std::string path;
  bool known = false;  // a picture is kept for this app, decoded from bytes hashing to `known_key`
  size_t known_key = 0;
  bool bytes_found = false;
  size_t key = 0;
  bool same = false;                              // the bytes of the kept picture: not decoded again
  std::shared_ptr<const platform::Bitmap> image;  // empty when not decoded (the same bytes, or no picture)
  std::string error;                              // why the file could not be read
  std::string decode_error;                       // why its bytes are no picture
  std::atomic<bool> done{false};
  std::optional<platform::PendingWork::Scope> busy;
};

// How deep arrays and objects nest, read without parsing (brackets inside strings do not count):
// a deep descriptor costs the parser time and memory before any check could refuse it.
int nesting_of(const std::string& json) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

std::string skipped_line(size_t skipped) {
  return "AppShelf: skipped " + std::to_string(skipped) + " app(s) of the descriptor: more than " +
         std::to_string(MoreAppsHandler::kMaxApps) + " apps, or a text longer than " +
         std::to_string(MoreAppsHandler::kMaxTextBytes) + " bytes";
}

// The newest picks, at most kMaxRememberedPicks: the oldest goes first.
void remember(std::vector<std::string>& list, const std::string& id) {
  if (list.size() >= MoreAppsHandler::kMaxRememberedPicks)
    list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - MoreAppsHandler::kMaxRememberedPicks + 1));
  list.push_back(id);
}

// The index an icon cache file name stands for, -1 for a name the cache never writes.
int icon_index_of(const std::string& name) {
  const std::string prefix = MoreAppsHandler::kIconFilePrefix;
  if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 5 || name.compare(name.size() - 4, 4, ".png") != 0)
    return -1;
  int i = -1;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size() - 4;
  const auto [end, ec] = std::from_chars(first, last, i);
  // Plain decimal only: "MoreAppIcon_01.png" is no file the cache writes.
  if (ec != std::errc() || end != last || i < 0 || (last - first > 1 && *first == '0')) return -1;
  return i;
}

// A descriptor parsed on the panel's worker; the sequence that started it polls `done`. The
// worker also copies the text out of the download and turns it into the cache file's bytes, and
// frees what it no longer needs: a descriptor may be a megabyte, and copying or freeing that
// much costs a frame more than the menu's whole frame.
struct ParseJob {
  std::string text;
  std::shared_ptr<const platform::WebRequest> from;  // the download the text is copied out of
  std::optional<MoreAppsHandler::MoreAppsDescriptor> desc;
  std::vector<uint8_t> bytes;  // the text as the cache file keeps it
  std::string why;
  size_t skipped = 0;
  std::atomic<bool> done{false};
  // Counted as the game's pending work until the parse is through (headless runs wait for it).
  std::optional<platform::PendingWork::Scope> busy;
};

// The panel's own worker thread, started with the scene (starting a thread costs more than a
// menu frame): descriptors are parsed on it, one at a time, in the order they arrived.
struct PromoWorker {
  explicit PromoWorker(platform::Engine&) {}
  std::unique_ptr<platform::BackgroundWorker> worker =
      platform::make_background_worker(platform::BackgroundWorker::AtExit::Drop);
};

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Controllers alive now, oldest first. A holder that removes itself as a duplicate has created a
// controller too; when that one goes, `instance` falls back to the newest one still alive.
std::vector<MoreAppsHandler*>& live_controllers() {
  static std::vector<MoreAppsHandler*> live;
  return live;
}

// One line per run says the panel is off when no descriptor address is configured.
struct OffNotice {
  explicit OffNotice(platform::Engine&) {}
  bool said = false;
};

}  // namespace

// [SECTION] Lifecycle -----------------------------------------------------------------------------

void MoreAppsHandler::awake() {
  instance = this;
  live_controllers().push_back(this);
}

void MoreAppsHandler::start() {
  // Web addresses are deployment settings; the scene value is only a fallback.
  const std::string url = engine().service<platform::Settings>().get_string(kDescriptorUrlKey);
  if (!url.empty()) configFileUrl = url;
  // What the downloads will need is made while the scene starts, not in the frames they land in:
  // the first item's copy and the threads that write the cache files and decode the icons.
  if (is_configured()) {
    if (platform::ListWidget* list = object()->get_component<platform::ListWidget>()) list->prepare_item();
    engine().device().start_background_writer();
    engine().service<PromoWorker>().worker->start();
  }
  checkForUpdates();
  info("AppShelf: data path: " + descriptorPath());
}

void MoreAppsHandler::on_destroy() {
  auto& live = live_controllers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Only the instance itself gives the place up, to the newest controller left.
  if (instance == this) instance = live.empty() ? nullptr : live.back();
}

bool MoreAppsHandler::is_configured() const {
  return !configFileUrl.empty();
}

void MoreAppsHandler::info(const std::string& text) const {
  if (logOn) engine().log().info(text);
}

// [SECTION] Descriptor ----------------------------------------------------------------------------

std::optional<MoreAppsHandler::MoreAppsDescriptor> MoreAppsHandler::parseResponse(const std::string& json) {
  std::string why;
  size_t skipped = 0;
  std::optional<MoreAppsDescriptor> desc = parseDescriptor(json, why, skipped);
  if (!desc) {
    if (!why.empty()) log_error("AppShelf: " + why);
    log_error("AppShelf: Json parse error");
  } else if (skipped > 0) {
    log_error(skipped_line(skipped));
  }
  return desc;
}

std::optional<MoreAppsHandler::MoreAppsDescriptor> MoreAppsHandler::parseDescriptor(const std::string& json,
                                                                                    std::string& why, size_t& skipped) {
  why.clear();
  skipped = 0;
  if (json.size() > kMaxDescriptorBytes) {
    why = "the descriptor is " + std::to_string(json.size()) + " bytes, more than the " +
          std::to_string(kMaxDescriptorBytes) + " one may be";
    return std::nullopt;
  }
  if (nesting_of(json) > kMaxNesting) {
    why = "the descriptor nests deeper than " + std::to_string(kMaxNesting) + " levels";
    return std::nullopt;
  }
  try {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    MoreAppsDescriptor desc;
    desc.Version = read_version(doc);
    auto list = doc.find(std::string(KEY_APPLIST) + KEY_ANDROID);
    if (list != doc.end()) {
      if (!list->is_array()) return std::nullopt;
      for (const nlohmann::json& node : *list) {
        if (!node.is_object()) return std::nullopt;
        AppItem item = parseItem(node);
        if (desc.Items.size() >= kMaxApps || item.AppTitle.size() > kMaxTextBytes ||
            item.IconUrl.size() > kMaxTextBytes || item.Id.size() > kMaxTextBytes) {
          ++skipped;
          continue;
        }
        desc.Items.push_back(std::move(item));
      }
      desc.AppsCount = static_cast<int>(desc.Items.size());
    }
    return desc;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

MoreAppsHandler::AppItem MoreAppsHandler::parseItem(const nlohmann::json& node) {
  return {text_member(node, "AppTitle"), text_member(node, "IconUrl"), text_member(node, "Id")};
}

void MoreAppsHandler::checkForUpdates() {
  _updatesChecked = true;
  start_sequence(DownloadJsonDescriptor());
}

platform::Sequence MoreAppsHandler::DownloadJsonDescriptor() {
  if (!is_configured()) {
    OffNotice& notice = engine().service<OffNotice>();
    if (!notice.said)
      engine().log().info(std::string("AppShelf: cross-promotion is off: ") + kDescriptorUrlKey + " is empty");
    notice.said = true;
    co_return;
  }
  std::shared_ptr<platform::WebRequest> request = engine().web().get(configFileUrl);
  co_await platform::wait_request(request);
  if (!request->is_success()) {
    engine().log().error("AppShelf: WWW error: " + request->error());
    co_return;
  }
  info("AppShelf: Descriptor downloaded");
  // The text stays in the download until the worker copies it out.
  platform::SequenceHandle apply = start_sequence(applyDescriptor({}, std::move(request)));
  co_await platform::wait_sequence(apply);
}

platform::Sequence MoreAppsHandler::updateAppShelf(std::string responseJson) {
  return applyDescriptor(std::move(responseJson), nullptr);
}

platform::Sequence MoreAppsHandler::applyDescriptor(std::string responseJson,
                                                    std::shared_ptr<const platform::WebRequest> from) {
  // Parsed on the panel's worker: a large descriptor takes the parser longer than a frame. The
  // worker owns its job with this sequence, so neither waits on the other going away.
  auto job = std::make_shared<ParseJob>();
  job->text = std::move(responseJson);
  job->from = std::move(from);
  job->busy.emplace(engine().pending_work().scope());
  // A host without threads runs it in place (a browser build; its descriptors are bounded).
  engine().service<PromoWorker>().worker->post([job] {
    if (job->from) {
      job->text.assign(job->from->bytes().begin(), job->from->bytes().end());
      job->from.reset();
    }
    job->desc = parseDescriptor(job->text, job->why, job->skipped);
    if (job->desc) job->bytes.assign(job->text.begin(), job->text.end());
    std::string().swap(job->text);
    job->done.store(true, std::memory_order_release);
    job->busy.reset();
  });
  // Looked at from the next frame on, never in this one: whether the thread is through before the
  // first look depends on the machine's load, and the frame the result is taken in must not.
  do co_await platform::next_frame();
  while (!job->done.load(std::memory_order_acquire));
  std::optional<MoreAppsDescriptor> desc = std::move(job->desc);
  if (!desc) {
    if (!job->why.empty()) engine().log().error("AppShelf: " + job->why);
    engine().log().error("AppShelf: Json parse error");
    engine().log().error("AppShelf: Error parsing downloaded descriptor file");
    co_return;
  }
  if (job->skipped > 0) engine().log().error(skipped_line(job->skipped));
  platform::Device& device = engine().device();
  bool forceReplace = false;
  if (hasDescriptorCache()) {
    // Against the constant 1, not the cached version: 1 or more applies on every start.
    if (desc->Version < 1) {
      info("AppShelf: Downloaded version is not new.");
      co_return;
    }
    // On the background writer, in order with the writes: a file system call each is a frame's
    // worth for a few dozen icons. The first that cannot go ends the sequence, as it did here.
    if (desc->AppsCount > 0) {
      std::vector<std::string> paths;
      for (int i = 0; i < desc->AppsCount; ++i) paths.push_back(iconPath(i));
      std::shared_ptr<const platform::FileWrite> removed =
          device.run_with_writes([paths = std::move(paths)](const std::atomic<bool>&) {
            for (const std::string& path : paths) {
              struct stat st {};
              if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
              if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                return "cannot delete " + path + ": " + std::strerror(errno);
            }
            return std::string();
          });
      while (!removed->is_done()) co_await platform::next_frame();
      if (!removed->ok()) co_return;  // the device logged why
    }
    forceReplace = true;
  } else {
    info("AppShelf: First time file load");
  }
  // On the worker: the sync of the cache file would stall this frame.
  std::shared_ptr<const platform::FileWrite> cached = device.write_file_async(descriptorPath(), std::move(job->bytes));
  while (!cached->is_done()) co_await platform::next_frame();
  if (!cached->ok()) co_return;  // the device logged why
  const int count = desc->AppsCount;
  _currentDesc = std::move(desc);
  ++descGeneration_;
  start_sequence(cleanIconCache(count));
  // Each hand-over to a worker wakes a thread, which costs about a menu frame: one a frame.
  co_await platform::next_frame();
  platform::SequenceHandle cycle = start_sequence(updateUI(forceReplace));
  co_await platform::wait_sequence(cycle);
}

std::string MoreAppsHandler::descriptorPath() const {
  return engine().device().data_path(kDescriptorFile);
}

bool MoreAppsHandler::hasDescriptorCache() const {
  return engine().device().file_exists(descriptorPath());
}

std::string MoreAppsHandler::iconPath(int index) const {
  return engine().device().data_path(kIconFilePrefix + std::to_string(index) + ".png");
}

// [SECTION] Display cycle -------------------------------------------------------------------------

platform::Sequence MoreAppsHandler::updateUI(bool forceReplace) {
  if (!_currentDesc) {
    // Switched off by configuration: said once at the start, not at every refresh.
    if (is_configured()) engine().log().error("AppShelf: desciptor is NULL");
    co_return;
  }
  platform::Ref<platform::ListWidget> list = object()->get_component<platform::ListWidget>();
  if (!list) {
    engine().log().error("AppShelf: no list widget on " + object()->path());
    co_return;
  }
  platform::Log& log = engine().log();
  const MoreAppsDescriptor& desc = *_currentDesc;
  const int count = std::min(desc.AppsCount, static_cast<int>(desc.Items.size()));
  if (count < 1) {
    list->clear();
  } else {
    BundleIdList* lists = BundleIdList::instance;
    if (!lists) log.error("AppShelf: no BundleIdList in the scene; picks are not remembered");
    static const std::vector<std::string> kNoIds;
    const std::vector<std::string>& promoted = lists ? lists->urls : kNoIds;
    const std::vector<std::string>& on_display = lists ? lists->onlyOnDisplay : kNoIds;
    auto id_at = [&desc](int i) -> const std::string& { return desc.Items[static_cast<size_t>(i)].Id; };

    int i = engine().device().random_range(0, count);
    log.info("count " + std::to_string(desc.AppsCount));
    log.info("up =>" + std::to_string(i) + " " + id_at(i));
    // Growing steps: the positions tried are start, +1, +3, +6, ... modulo the count. The
    // installed check is made only for ids not in the list. A few tries a frame: once every app
    // has been promoted (or a hostile descriptor repeats one id) a pick tries each app twice,
    // with a log line or two each, and for 256 apps that took a frame of a millisecond or more.
    const int generation = descGeneration_;
    const platform::Ref<BundleIdList> lists_alive(lists);
    int tries = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<std::string>& avoided = pass == 0 ? promoted : on_display;
      for (int k = 1; k - 1 <= count; ++k) {
        if (++tries > kPickTriesPerFrame) {
          tries = 1;
          co_await platform::next_frame();
          // The lists may have gone with their scene and another descriptor may be in use: this
          // pick is over (the new descriptor's own cycle follows).
          if (descGeneration_ != generation || !_currentDesc || (lists && !lists_alive.get())) co_return;
        }
        if (!contains(avoided, id_at(i)) && !isAppInstalled(id_at(i))) break;
        i = (i + k) % count;
        log.info(pass == 0 ? "b1 =>" + std::to_string(i) + " " + id_at(i) : "b2 =>" + std::to_string(i));
      }
    }
    // A copy: another descriptor may be applied while the icon downloads.
    const AppItem app = desc.Items[static_cast<size_t>(i)];
    if (lists) {
      remember(lists->urls, app.Id);
      remember(lists->onlyOnDisplay, app.Id);
    }
    log.info("Finalized " + std::to_string(i) + " " + app.Id);
    // The next item's copy is made now, before the icon downloads, so the frame that shows it
    // only fills it in. Copying the template costs as much as the pick, and handing the request
    // to the network's thread (it wakes that thread) as much again: each in a frame of its own.
    co_await platform::next_frame();
    if (!list) co_return;
    list->prepare_item();
    co_await platform::next_frame();
    // A descriptor applied meanwhile has a cycle of its own.
    if (descGeneration_ != generation || !_currentDesc) co_return;

    SequenceWithData<bool> icon(
        *this, [this, i](SequenceWithData<bool>::Result result) { return downloadImage(i, std::move(result)); });
    co_await platform::wait_sequence(icon.sequence);
    if (!(icon.result->has_value() && **icon.result)) log.error("AppShelf: Failded to load image");

    // The icon cache file is read, hashed and decoded on the panel's worker while the frames go
    // on (reading, hashing and decoding up to 2 MB cost more than a frame); the item on display
    // stays until it is ready. The same bytes as last time keep their picture, not decoded again.
    const IconCache::Entry& kept = engine().service<IconCache>().by_app[app.Id];
    const std::shared_ptr<const platform::Sprite> kept_sprite = kept.sprite;
    auto job = std::make_shared<IconJob>();
    job->path = iconPath(i);
    job->known = kept.decoded;
    job->known_key = kept.key;
    job->busy.emplace(engine().pending_work().scope());
    engine().service<PromoWorker>().worker->post([job] {
      std::optional<std::vector<uint8_t>> bytes = read_whole_file(job->path, job->error);
      if (bytes) {
        job->bytes_found = true;
        job->key = IconCache::key_of(*bytes);
        job->same = job->known && job->key == job->known_key;
        if (!job->same) {
          platform::Bitmap image = platform::decode_image_fitted(*bytes, kIconLimits, &job->decode_error);
          if (!image.empty()) job->image = std::make_shared<const platform::Bitmap>(std::move(image));
        }
      }
      job->done.store(true, std::memory_order_release);
      job->busy.reset();
    });
    // From the next frame on, as the parse's result: the worker's speed never picks the frame.
    do co_await platform::next_frame();
    while (!job->done.load(std::memory_order_acquire));
    if (!job->error.empty()) log.error("Device: " + job->error);
    const bool icon_cached = job->bytes_found;
    std::shared_ptr<const platform::Sprite> sprite;
    if (job->same) {
      sprite = kept_sprite;  // the same file as last time: its picture is kept, not decoded again
    } else if (icon_cached) {
      if (job->image)
        sprite = icon_from(std::move(job->image), i);
      else
        log.error("AppShelf: icon " + job->path + " does not decode: " + job->decode_error);
      engine().service<IconCache>().by_app[app.Id] = {job->key, true, sprite};
    }

    if (!list) co_return;
    list->clear();
    // Nothing cached from an earlier download either: the panel stays empty this cycle.
    if (!icon_cached) co_return;
    ItemContainer item;
    item.appName = app.AppTitle;
    item.btnAction = getBtnAction(app.Id);
    item.sprite = sprite;
    list->add_item({item.sprite, item.appName, item.btnAction});
    // An app without a title is shown with an empty name but not reported, and the cycle ends.
    if (app.AppTitle.empty()) co_return;
    // The report from the next frame on: its request wakes the network's thread.
    co_await platform::next_frame();
    report_screen(app.AppTitle);
  }
  if (!forceReplace && !_updatesChecked) checkForUpdates();
}

void MoreAppsHandler::StartUpdateUI(bool forceReplace) {
  start_sequence(updateUI(forceReplace));
}

platform::Sequence MoreAppsHandler::downloadImage(int index, SequenceWithData<bool>::Result result) {
  if (!_currentDesc || index < 0 || static_cast<size_t>(index) >= _currentDesc->Items.size()) {
    *result = false;
    co_return;
  }
  std::shared_ptr<platform::WebRequest> request =
      engine().web().get(_currentDesc->Items[static_cast<size_t>(index)].IconUrl);
  co_await platform::wait_request(request);
  if (!request->is_success()) {
    engine().log().error("AppShelf: WWW error: " + request->error());
    *result = false;
    co_return;
  }
  const size_t bytes = request->bytes().size();
  IconCache& icons = engine().service<IconCache>();
  const uintmax_t others = icons.total() - (icons.file_bytes.count(index) ? icons.file_bytes[index] : 0);
  if (bytes > kMaxIconBytes || others + bytes > kMaxIconCacheBytes) {
    engine().log().error("AppShelf: icon " + std::to_string(index) + " is " + std::to_string(bytes) +
                         " bytes; not kept (an icon may take " + std::to_string(kMaxIconBytes) +
                         " bytes, all icons together " + std::to_string(kMaxIconCacheBytes) + ")");
    *result = false;
    co_return;
  }
  // Stored exactly as downloaded, whatever the format; the decoder looks at the bytes, not the name.
  std::shared_ptr<const platform::FileWrite> cached =
      engine().device().write_file_async(iconPath(index), request->take_bytes());
  while (!cached->is_done()) co_await platform::next_frame();
  if (cached->ok()) engine().service<IconCache>().file_bytes[index] = bytes;
  *result = cached->ok();
}

platform::Sequence MoreAppsHandler::cleanIconCache(int count) {
  // On the background writer: a folder left with a hundred thousand icons by an older descriptor
  // stalled a frame for a second, and even 64 files a frame cost 10 ms a frame for half a minute.
  // In order with the writes, so it never removes an icon's file half written.
  auto kept_sizes = std::make_shared<std::map<int, uintmax_t>>();
  const std::string folder = std::filesystem::path(descriptorPath()).parent_path().string();
  std::shared_ptr<const platform::FileWrite> tidied =
      engine().device().run_with_writes([folder, count, kept_sizes](const std::atomic<bool>& stopping) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator() && !stopping; it.increment(ec)) {
          const std::string name = it->path().filename().string();
          if (name.rfind(kIconFilePrefix, 0) != 0) continue;
          const int index = icon_index_of(name);
          if (index >= 0 && index < count) {
            const uintmax_t size = it->file_size(ec);
            if (!ec) (*kept_sizes)[index] = size;
            ec.clear();
          } else {
            fs::remove(it->path(), ec);
            ec.clear();
          }
        }
        return std::string();
      });
  while (!tidied->is_done()) co_await platform::next_frame();
  const std::map<int, uintmax_t>& kept = *kept_sizes;
  IconCache& icons = engine().service<IconCache>();
  for (auto& [index, size] : kept)
    if (!icons.file_bytes.count(index)) icons.file_bytes[index] = size;
  for (auto i = icons.file_bytes.begin(); i != icons.file_bytes.end();)
    i = i->first >= count ? icons.file_bytes.erase(i) : std::next(i);
}

std::shared_ptr<const platform::Sprite> MoreAppsHandler::iconSprite(int index) const {
  const std::string path = iconPath(index);
  std::optional<std::vector<uint8_t>> bytes = engine().device().read_file(path);
  if (!bytes) return nullptr;
  std::string why;
  platform::Bitmap image = platform::decode_image_fitted(*bytes, kIconLimits, &why);
  if (image.empty()) {
    engine().log().error("AppShelf: icon " + path + " does not decode: " + why);
    return nullptr;
  }
  return icon_from(std::make_shared<const platform::Bitmap>(std::move(image)), index);
}

// [SECTION] Installed apps and taps ---------------------------------------------------------------

bool MoreAppsHandler::isAppInstalled(const std::string& bundleID) {
  // The desktop has no package manager to ask: the installed apps are a deployment setting.
  engine().log().info(" ********LaunchOtherApp " + bundleID);
  const nlohmann::json* installed = engine().service<platform::Settings>().get(kInstalledPackagesKey);
  if (!installed) return false;
  const bool well_formed = installed->is_array() && std::all_of(installed->begin(), installed->end(),
                                                                [](const nlohmann::json& e) { return e.is_string(); });
  if (!well_formed) {
    engine().log().info(std::string("exception") + "setting " + kInstalledPackagesKey +
                        " is not a list of package identifiers");
    return false;
  }
  return std::any_of(installed->begin(), installed->end(),
                     [&](const nlohmann::json& e) { return e.get_ref<const std::string&>() == bundleID; });
}

std::function<void()> MoreAppsHandler::getBtnAction(const std::string& id) {
  platform::Ref<MoreAppsHandler> self(this);
  return [self, id] {
    if (MoreAppsHandler* handler = self.get()) handler->OnAppTapped(id);
  };
}

void MoreAppsHandler::OnAppTapped(const std::string& id) {
  platform::Settings& settings = engine().service<platform::Settings>();
  // The id comes from a downloaded file: escaped, so it can only ever be the query value.
  const std::string escaped = platform::url_escape_component(id);
  const bool amazon = engine().store().get_int(SettingsKeys::AmazonAds) == 1;
  const char* key = amazon ? kAmazonLinkKey : kPlayDetailsKey;
  const std::string prefix = settings.get_string(key);
  link = amazon ? prefix + escaped : prefix + "?id=" + escaped;
  report_screen(id);
  if (prefix.empty())
    engine().log().error(std::string("AppShelf: setting ") + key + " is empty; the store link is not opened");
  else
    engine().device().open_url(link);

  if (!timeCheck && engine().time_scale() < 1) {
    engine().set_time_scale(1);
    timeCheck = true;
  }
  if (BundleIdList* lists = BundleIdList::instance) {
    auto it = std::find(lists->onlyOnDisplay.begin(), lists->onlyOnDisplay.end(), id);
    if (it != lists->onlyOnDisplay.end()) lists->onlyOnDisplay.erase(it);
  }
  start_sequence(updateUI(false));
  if (timeCheck) {
    engine().set_time_scale(kTimeScaleAfterPausedTap);
    timeCheck = false;
  }
}

void MoreAppsHandler::report_screen(const std::string& title) {
  if (engine().store().get_int(SettingsKeys::AmazonAds) == 1) {
    if (GoogleAnalytics_Amazon::instance) GoogleAnalytics_Amazon::instance->LogScreen(title);
  } else {
    if (GoogleAnalytics_Android::instance) GoogleAnalytics_Android::instance->LogScreen(title);
  }
}
