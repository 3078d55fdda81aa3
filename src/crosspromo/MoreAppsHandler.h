// The cross-promotion panel's controller: downloads the descriptor of the maker's other apps,
// caches it in the data folder, and runs the display cycles that pick, show and open one app.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/services/device.h"

namespace platform {
class ListWidget;
class WebRequest;
}  // namespace platform

class MoreAppsHandler : public platform::Behaviour {
  TORVANE_TYPE(MoreAppsHandler)
 public:
  // One app of the descriptor. Members missing from the JSON read as empty text.
  struct AppItem {
    std::string AppTitle;
    std::string IconUrl;
    std::string Id;
  };

  // A parsed descriptor; an app's position in `Items` is its index everywhere else.
  struct MoreAppsDescriptor {
    int AppsCount = 0;
    int Version = 0;
    std::vector<AppItem> Items;
  };

  // What the list widget shows for one item.
  struct ItemContainer {
    std::shared_ptr<const platform::Sprite> sprite;
    std::string appName;
    std::function<void()> btnAction;
  };

  // Runs a stepwise sequence that produces a value and keeps the last value it produced: the
  // owner waits on `sequence`, then reads `result` (empty when the target produced nothing).
  template <class T>
  struct SequenceWithData {
    using Result = std::shared_ptr<std::optional<T>>;
    using Target = std::function<platform::Sequence(Result)>;

    SequenceWithData(platform::Behaviour& owner, Target target_)
        : result(std::make_shared<std::optional<T>>()), target(std::move(target_)) {
      sequence = owner.start_sequence(target(result));
    }

    platform::SequenceHandle sequence;
    // Shared with the running target, which writes into it; outlives either side.
    Result result;
    Target target;
  };

  static constexpr const char* KEY_VERSION = "Version";
  static constexpr const char* KEY_APPLIST = "AppsList";
  static constexpr const char* KEY_ANDROID = "-Android";
  static constexpr const char* KEY_IOS = "-iOS";  // declared for an iOS build; never read here

  // Cache files, directly in the data folder.
  static constexpr const char* kDescriptorFile = "Pelmora_MoreApps.json";
  static constexpr const char* kIconFilePrefix = "MoreAppIcon_";

  // Deployment settings (assets/config/): the descriptor address when the scene
  // gives none, the installed package identifiers, and the two store link forms.
  static constexpr const char* kDescriptorUrlKey = "crosspromo.descriptor_url";
  static constexpr const char* kInstalledPackagesKey = "crosspromo.installed_packages";
  static constexpr const char* kPlayDetailsKey = "store.google_play_details";
  static constexpr const char* kAmazonLinkKey = "store.amazon_app_link";

  // The most recently created controller.
  static MoreAppsHandler* instance;
  // True once any controller has started a descriptor check in this run.
  static bool _updatesChecked;

  bool logOn = false;
  std::string configFileUrl;
  // The descriptor in use; empty until a downloaded one is applied in this run.
  std::optional<MoreAppsDescriptor> _currentDesc;
  // The store link opened by the most recent tap.
  std::string link;
  // True only while a tap has raised the time scale to 1 and not yet set it back.
  bool timeCheck = false;

  void awake() override;
  void start() override;
  void on_destroy() override;

  // Bounds a real descriptor never meets and a hostile one always does. Apps past the cap, and
  // apps with a longer text, are skipped (one log line says how many); deeper nesting, or more
  // text than a descriptor may be, makes it invalid.
  static constexpr size_t kMaxApps = 256;
  static constexpr size_t kMaxTextBytes = 2048;  // each of an app's title, icon address and id
  static constexpr int kMaxNesting = 16;
  static constexpr size_t kMaxDescriptorBytes = size_t{1} << 20;
  // The remembered picks keep the newest ids within this many each.
  static constexpr size_t kMaxRememberedPicks = 1024;
  // The icon cache: one file per app of the descriptor in use (so at most kMaxApps), each at most
  // kMaxIconBytes, all together at most kMaxIconCacheBytes. Files the descriptor does not name go.
  static constexpr size_t kMaxIconBytes = size_t{2} << 20;
  static constexpr size_t kMaxIconCacheBytes = size_t{32} << 20;
  // A display cycle's pick tries at most this many apps a frame (each try may log a line or two):
  // a pick among a few apps ends in the frame it starts, one among hundreds spreads over frames.
  static constexpr int kPickTriesPerFrame = 8;

  // Nothing when the text is not a valid descriptor (logged when an engine is running).
  static std::optional<MoreAppsDescriptor> parseResponse(const std::string& json);
  // The same without logging, safe on any thread: the reason when invalid, and how many apps the
  // bounds skipped.
  static std::optional<MoreAppsDescriptor> parseDescriptor(const std::string& json, std::string& why, size_t& skipped);
  static AppItem parseItem(const nlohmann::json& node);

  // A descriptor address is set; without one nothing is requested and the panel stays empty.
  bool is_configured() const;
  void checkForUpdates();
  platform::Sequence DownloadJsonDescriptor();
  platform::Sequence updateAppShelf(std::string responseJson);
  // One display cycle: pick an app, fetch its icon, show it and report it.
  platform::Sequence updateUI(bool forceReplace);
  // Starts a display cycle on this controller without waiting for it; the named operation
  // "updateUI" that bindings and scenario scripts call.
  void StartUpdateUI(bool forceReplace);
  // Fetches the icon of app `index` into its cache file; produces true on success, else false.
  platform::Sequence downloadImage(int index, SequenceWithData<bool>::Result result);
  bool isAppInstalled(const std::string& bundleID);
  std::function<void()> getBtnAction(const std::string& id);

  // Cache paths in the data folder.
  std::string descriptorPath() const;
  bool hasDescriptorCache() const;
  std::string iconPath(int index) const;
  // The icon sprite built from cache file `index`, refused above 4096 x 4096 and shrunk to fit
  // 256 x 256; empty when there is no file or it does not decode (the second is logged). Decodes
  // on the calling thread: the display cycle itself decodes on the worker instead.
  std::shared_ptr<const platform::Sprite> iconSprite(int index) const;

 private:
  // The tap on the item of app `id`.
  void OnAppTapped(const std::string& id);
  void info(const std::string& text) const;  // the informational lines that `logOn` switches
  // A screen view through the analytics variant of the build's store flavour.
  void report_screen(const std::string& title);
  // Counts the descriptors applied, so a pick spread over frames sees when its own is replaced.
  int descGeneration_ = 0;
  // Parses the text (or the download's body, when `from` is given) off the frame, then caches and
  // applies it.
  platform::Sequence applyDescriptor(std::string responseJson, std::shared_ptr<const platform::WebRequest> from);
  // Removes, on the background writer, every icon cache file that the descriptor in use does not name.
  platform::Sequence cleanIconCache(int count);
};
