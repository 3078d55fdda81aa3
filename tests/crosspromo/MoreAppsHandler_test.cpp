// The cross-promotion panel against a local server: descriptor download and cache, display
// cycles, icons, the installed-app check and taps.
#include "crosspromo/MoreAppsHandler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "HugePng.h"
#include "ads/BundleIdList.h"
#include "analytics/GoogleAnalytics_Amazon.h"
#include "analytics/GoogleAnalytics_Android.h"
#include "analytics/RecordingServer.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"
#include "platform/ui/list_widget.h"
#include "platform/ui/ui.h"
#include "torvane_paths.h"

namespace {

constexpr double kFrame = 1.0 / 60;
const std::string kPlay = "https://play.example/store/apps/details";
const std::string kAmazon = "https://amazon.example/gp/mas/dl/android?p=";

std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The sample icons shipped with the game: real 64 x 64 PNGs.
std::string sample_icon() {
  return read_bytes(std::string(TORVANE_ASSET_DIR) + "/promo/icons/tyre-town.png");
}

struct App {
  std::string title;
  std::string id;
};

// One process of the game on a data folder that outlives it.
struct GameRun {
  explicit GameRun(const std::string& data_dir) {
    device = std::make_unique<platform::Device>(data_dir, engine.log(), &engine.events());
    auto opener = std::make_unique<platform::RecordingUrlOpener>();
    opened = &opener->opened;
    device->set_url_opener(std::move(opener));
    engine.set_device(device.get());
  }
  ~GameRun() {
    // The engine's objects go first; the device they use goes after them.
    engine_holder.reset();
  }
  // Constructed in place and torn down before the device.
  std::unique_ptr<platform::Engine> engine_holder = std::make_unique<platform::Engine>();
  platform::Engine& engine = *engine_holder;
  std::unique_ptr<platform::Device> device;
  std::vector<std::string>* opened = nullptr;
};

class MoreAppsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir =
        (std::filesystem::temp_directory_path() / ("torvane-moreapps-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .string();
    std::filesystem::remove_all(data_dir);
    std::filesystem::create_directories(data_dir);
    serve_apps({{"Tyre Town", "com.pelmora.tyretown"},
                {"Café Racer", "com.pelmora.caferacer"},
                {"Bus Depot", "com.pelmora.busdepot"}},
               0);
    for (int i = 0; i < 5; ++i) server.serve("/icons/" + std::to_string(i) + ".png", sample_icon(), "image/png");
  }
  void TearDown() override {
    run.reset();
    std::filesystem::remove_all(data_dir);
  }

  // The descriptor the server hands out, in the format the maker publishes.
  void serve_apps(const std::vector<App>& apps, const nlohmann::json& version) {
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < apps.size(); ++i) {
      nlohmann::json app = {{"IconUrl", server.url("/icons/" + std::to_string(i) + ".png")}, {"Id", apps[i].id}};
      if (!apps[i].title.empty()) app["AppTitle"] = apps[i].title;
      list.push_back(app);
    }
    descriptor_text = nlohmann::json{{"Version", version}, {"AppsList-Android", list}}.dump();
    server.serve("/moreapps.json", descriptor_text, "application/json");
  }

  // A fresh process: the panel, the shared lists and both analytics variants, as the scenes have them.
  // `wait` false returns right after the frame the controller starts in, before anything landed.
  MoreAppsHandler* start_run(int amazon_ads = 0, const std::vector<std::string>& promoted = {}, bool wait = true) {
    run.reset();
    MoreAppsHandler::instance = nullptr;
    MoreAppsHandler::_updatesChecked = false;
    BundleIdList::instance = nullptr;
    GoogleAnalytics_Amazon::instance = nullptr;
    GoogleAnalytics_Android::instance = nullptr;
    run = std::make_unique<GameRun>(data_dir);
    platform::Engine& e = run->engine;
    e.service<platform::Settings>().merge({{"web", {{"analytics_collector", server.base()}}},
                                           {"store", {{"google_play_details", kPlay}, {"amazon_app_link", kAmazon}}},
                                           {"crosspromo", {{"installed_packages", installed}}}});
    e.store().set_int("AmazonAds", amazon_ads);
    e.create_object("Lists")->add_component<BundleIdList>()->urls = promoted;
    platform::SceneObject* senders = e.create_object("Senders");
    senders->add_component<GoogleAnalytics_Android>()->propertyID = "UA-111111111-01";
    senders->add_component<GoogleAnalytics_Amazon>()->propertyID = "UA-222222222-02";
    platform::SceneObject* panel = e.create_object("MoreApps");
    panel->add_component<platform::ListWidget>();
    MoreAppsHandler* handler = panel->add_component<MoreAppsHandler>();
    handler->logOn = true;
    handler->configFileUrl = server.url("/moreapps.json");
    server.clear_targets();
    if (wait)
      settle();
    else
      e.step(kFrame);
    return handler;
  }

  platform::Engine& engine() { return run->engine; }

  // Steps frames until every sequence (downloads, display cycles, hits) has ended.
  void settle() {
    engine().step(kFrame);
    for (int frame = 0; frame < 3000 && engine().running_sequences() > 0; ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine().step(kFrame);
    }
    ASSERT_EQ(engine().running_sequences(), 0u) << "sequences still running after 3000 frames";
  }

  // What the banner holder's refresh does: a cycle started by name, not waited for.
  void cycle(MoreAppsHandler* h, bool forceReplace = false) {
    ASSERT_TRUE(platform::call_op(h, "updateUI", platform::Arg(forceReplace)));
    settle();
  }

  // The item on display, found the way the banner holder finds it.
  platform::SceneObject* shown() { return engine().find("GP AppItem(Clone)"); }
  std::string shown_name() {
    platform::SceneObject* item = shown();
    return item ? item->find_child("Name")->get_component<platform::Text>()->text() : "<none>";
  }

  std::vector<std::string> log_texts() const {
    std::vector<std::string> out;
    for (const platform::LogLine& l : run->engine.log().lines()) out.push_back(l.text);
    return out;
  }
  bool logged(const std::string& text) const {
    const auto lines = log_texts();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
  std::vector<std::string> lines_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& t : log_texts())
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
  size_t descriptor_requests() const { return server.targets_starting("/moreapps.json").size(); }
  std::vector<std::string> screen_titles() const {
    std::vector<std::string> out;
    for (const std::string& t : server.targets_starting("/collect?")) {
      const size_t cd = t.find("&cd=");
      out.push_back(t.substr(cd + 4, t.find("&qt=") - cd - 4));
    }
    return out;
  }
  std::string icon_path(int i) const { return data_dir + "/MoreAppIcon_" + std::to_string(i) + ".png"; }
  std::string cache_path() const { return data_dir + "/Pelmora_MoreApps.json"; }

  RecordingServer server;
  std::string data_dir;
  std::string descriptor_text;
  nlohmann::json installed = nlohmann::json::array();
  std::unique_ptr<GameRun> run;
};

// [SECTION] Descriptor and cache ------------------------------------------------------------------

TEST_F(MoreAppsTest, FirstRunAppliesVersionZeroAndShowsAnApp) {
  MoreAppsHandler* h = start_run();
  EXPECT_EQ(read_bytes(cache_path()), descriptor_text);  // the text as downloaded
  ASSERT_TRUE(h->_currentDesc.has_value());
  EXPECT_EQ(h->_currentDesc->AppsCount, 3);
  EXPECT_EQ(h->_currentDesc->Items[1].AppTitle, "Café Racer");
  EXPECT_TRUE(logged("AppShelf: Descriptor downloaded"));
  EXPECT_TRUE(logged("AppShelf: First time file load"));
  EXPECT_TRUE(logged("AppShelf: data path: " + cache_path()));
  // The cycle that followed showed one app and reported it, and no second check was started.
  EXPECT_NE(shown(), nullptr);
  EXPECT_EQ(screen_titles().size(), 1u);
  EXPECT_EQ(descriptor_requests(), 1u);
}

TEST_F(MoreAppsTest, VersionZeroIsNotAppliedOnceACacheExists) {
  start_run();
  server.clear_targets();
  MoreAppsHandler* h = start_run();
  EXPECT_TRUE(logged("AppShelf: Downloaded version is not new."));
  EXPECT_FALSE(h->_currentDesc.has_value());
  EXPECT_EQ(shown(), nullptr);
  EXPECT_TRUE(server.targets_starting("/icons/").empty());
  // A display cycle of the banner holder finds nothing to show.
  cycle(h);
  EXPECT_TRUE(logged("AppShelf: desciptor is NULL"));
  EXPECT_EQ(descriptor_requests(), 1u);
}

// The icons of the new count are fetched again; those the descriptor no longer names go too, so
// the cache holds no more files than the descriptor in use has apps.
TEST_F(MoreAppsTest, PositiveVersionDeletesTheIconsOnEveryRunAndThoseNoLongerNamed) {
  start_run();
  serve_apps({{"A", "a.a"}, {"B", "b.b"}, {"C", "c.c"}}, 5);
  for (int run_no = 0; run_no < 2; ++run_no) {
    for (int i = 0; i < 5; ++i) {
      std::ofstream(icon_path(i)) << "old icon " << i;
    }
    std::ofstream(data_dir + "/MoreAppIcon_03.png") << "not a name the cache writes";
    std::ofstream(data_dir + "/notes.txt") << "not the cache's";
    // Icons fail to download, so nothing replaces a deleted file.
    for (int i = 0; i < 5; ++i) server.remove("/icons/" + std::to_string(i) + ".png");
    MoreAppsHandler* h = start_run();
    ASSERT_TRUE(h->_currentDesc.has_value());
    EXPECT_EQ(h->_currentDesc->Version, 5);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(std::filesystem::exists(icon_path(i))) << i;
    EXPECT_FALSE(std::filesystem::exists(data_dir + "/MoreAppIcon_03.png"));
    EXPECT_TRUE(std::filesystem::exists(data_dir + "/notes.txt"));
    EXPECT_EQ(read_bytes(cache_path()), descriptor_text);
    // A forced cycle ran: picked, found no icon, left the panel empty.
    EXPECT_EQ(lines_starting("Finalized ").size(), 1u);
    EXPECT_EQ(shown(), nullptr);
  }
}

TEST_F(MoreAppsTest, MalformedDescriptorLeavesTheCacheUntouched) {
  server.serve("/moreapps.json", R"({"Version": 3, "AppsList-Android": [)", "application/json");
  MoreAppsHandler* h = start_run();
  const auto errors = lines_starting("AppShelf: Json parse error");
  EXPECT_EQ(errors.size(), 1u);
  const auto lines = log_texts();
  const auto parse = std::find(lines.begin(), lines.end(), "AppShelf: Json parse error");
  ASSERT_NE(parse, lines.end());
  ASSERT_NE(parse + 1, lines.end());
  EXPECT_EQ(*(parse + 1), "AppShelf: Error parsing downloaded descriptor file");
  EXPECT_FALSE(h->_currentDesc.has_value());
  EXPECT_FALSE(std::filesystem::exists(cache_path()));
}

// Once a cache file exists, a download is applied only from "Version" 1 up, whatever the cache holds.
struct VersionRuleCase {
  const char* name;
  nlohmann::json version;
  bool applied;
};
void PrintTo(const VersionRuleCase& c, std::ostream* os) {
  *os << c.name;
}

class VersionRule : public MoreAppsTest, public ::testing::WithParamInterface<VersionRuleCase> {};

TEST_P(VersionRule, ComparesAgainstOneOnceACacheExists) {
  start_run();
  const std::string first_text = descriptor_text;
  serve_apps({{"A", "a.a"}, {"B", "b.b"}}, GetParam().version);
  MoreAppsHandler* h = start_run();
  EXPECT_EQ(h->_currentDesc.has_value(), GetParam().applied);
  EXPECT_EQ(logged("AppShelf: Downloaded version is not new."), !GetParam().applied);
  EXPECT_EQ(read_bytes(cache_path()), GetParam().applied ? descriptor_text : first_text);
  EXPECT_EQ(lines_starting("Finalized ").size(), GetParam().applied ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionRule,
                         ::testing::Values(VersionRuleCase{"Negative", -1, false}, VersionRuleCase{"Zero", 0, false},
                                           VersionRuleCase{"One", 1, true}, VersionRuleCase{"StringOne", "1", true},
                                           VersionRuleCase{"Fraction", 1.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoreAppsTest, ControllerCreatedLaterInTheFirstRunFindsTheCacheAndAppliesNothing) {
  MoreAppsHandler* first = start_run();
  ASSERT_TRUE(first->_currentDesc.has_value());
  server.clear_targets();
  // A panel of another scene, in the same process.
  platform::SceneObject* panel = engine().create_object("MoreApps2");
  panel->add_component<platform::ListWidget>();
  MoreAppsHandler* later = panel->add_component<MoreAppsHandler>();
  later->logOn = true;
  later->configFileUrl = server.url("/moreapps.json");
  settle();
  EXPECT_EQ(MoreAppsHandler::instance, later);
  EXPECT_EQ(descriptor_requests(), 1u);
  EXPECT_TRUE(logged("AppShelf: Downloaded version is not new."));
  EXPECT_FALSE(later->_currentDesc.has_value());
  EXPECT_TRUE(first->_currentDesc.has_value());
}

TEST_F(MoreAppsTest, NetworkOffLogsTheErrorAndEveryCycleFindsNoDescriptor) {
  MoreAppsHandler::instance = nullptr;
  MoreAppsHandler::_updatesChecked = false;
  BundleIdList::instance = nullptr;
  run = std::make_unique<GameRun>(data_dir);
  engine().web().set_offline(true);
  platform::SceneObject* panel = engine().create_object("MoreApps");
  panel->add_component<platform::ListWidget>();
  MoreAppsHandler* h = panel->add_component<MoreAppsHandler>();
  h->configFileUrl = server.url("/moreapps.json");
  settle();
  EXPECT_TRUE(logged("AppShelf: WWW error: offline"));
  EXPECT_FALSE(h->_currentDesc.has_value());
  cycle(h);
  EXPECT_TRUE(logged("AppShelf: desciptor is NULL"));
  EXPECT_TRUE(server.targets().empty());
}

// No descriptor address (the default): nothing is asked of the network, one line says the panel
// is off, and neither later controllers nor the holder's refreshes add lines.
TEST_F(MoreAppsTest, WithoutAnAddressNothingIsRequestedAndOneLineSaysSo) {
  MoreAppsHandler::instance = nullptr;
  MoreAppsHandler::_updatesChecked = false;
  run = std::make_unique<GameRun>(data_dir);
  std::vector<MoreAppsHandler*> handlers;
  for (int i = 0; i < 3; ++i) {
    platform::SceneObject* panel = engine().create_object("MoreApps" + std::to_string(i));
    panel->add_component<platform::ListWidget>();
    handlers.push_back(panel->add_component<MoreAppsHandler>());
  }
  settle();
  for (int i = 0; i < 3; ++i) cycle(handlers[static_cast<size_t>(i)]);
  EXPECT_TRUE(server.targets().empty());
  EXPECT_EQ(lines_starting("AppShelf: cross-promotion is off").size(), 1u);
  for (const platform::LogLine& l : engine().log().lines()) EXPECT_NE(l.level, platform::LogLevel::Error) << l.text;
}

// A controller that goes (a duplicate holder removing itself) leaves the shared place to the
// newest controller still alive, not empty; one that is not the instance leaves it alone.
TEST_F(MoreAppsTest, InstanceFallsBackToTheNewestLiveController) {
  MoreAppsHandler* live = start_run();
  platform::SceneObject* dup = engine().create_object("Duplicate");
  dup->add_component<platform::ListWidget>();
  MoreAppsHandler* newer = dup->add_component<MoreAppsHandler>();
  ASSERT_EQ(MoreAppsHandler::instance, newer);
  engine().destroy(dup);
  engine().step(kFrame);
  EXPECT_EQ(MoreAppsHandler::instance, live);

  platform::SceneObject* third = engine().create_object("Third");
  MoreAppsHandler* latest = third->add_component<MoreAppsHandler>();
  engine().destroy(live->object());
  engine().step(kFrame);
  EXPECT_EQ(MoreAppsHandler::instance, latest);
}

// parseResponse on its own: how each "Version" and list form reads.
struct ParseCase {
  const char* name;
  std::string json;
  bool valid;
  int version;
  int count;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseResponse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseResponse, ReadsTheFormatTable) {
  const ParseCase& c = GetParam();
  const auto desc = MoreAppsHandler::parseResponse(c.json);
  ASSERT_EQ(desc.has_value(), c.valid);
  if (!desc) return;
  EXPECT_EQ(desc->Version, c.version);
  EXPECT_EQ(desc->AppsCount, c.count);
  EXPECT_EQ(desc->Items.size(), static_cast<size_t>(c.count));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ParseResponse,
    ::testing::Values(ParseCase{"NumberVersion", R"({"Version": 7, "AppsList-Android": [{}, {}]})", true, 7, 2},
                      ParseCase{"StringVersion", R"({"Version": "7", "AppsList-Android": []})", true, 7, 0},
                      ParseCase{"FractionVersion", R"({"Version": 7.5})", true, 0, 0},
                      ParseCase{"TextVersion", R"({"Version": "abc"})", true, 0, 0},
                      ParseCase{"NegativeVersion", R"({"Version": -2})", true, -2, 0},
                      ParseCase{"VersionPast32Bits", R"({"Version": 3000000000})", true, 0, 0},
                      ParseCase{"NoVersion", R"({"AppsList-Android": [{"Id": "x"}]})", true, 0, 1},
                      ParseCase{"OnlyTheIosList", R"({"Version": 2, "AppsList-iOS": [{"Id": "x"}]})", true, 2, 0},
                      ParseCase{"ListIsAnObject", R"({"Version": 2, "AppsList-Android": {"Id": "x"}})", false, 0, 0},
                      ParseCase{"ListIsAString", R"({"Version": 2, "AppsList-Android": "x"})", false, 0, 0},
                      ParseCase{"ElementIsNotAnObject", R"({"AppsList-Android": [{"Id": "x"}, 3]})", false, 0, 0},
                      ParseCase{"NotJson", R"({"Version": 1,)", false, 0, 0},
                      ParseCase{"NotAnObject", R"([{"Version": 1}])", false, 0, 0},
                      ParseCase{"Empty", "", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What a hostile server sends: each bounded, with one line that says what was skipped.
struct HostileCase {
  const char* name;
  std::function<std::string()> json;
  bool valid;
  int count;
  const char* line;  // a log line starting with this, "" for none
};
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileDescriptor : public MoreAppsTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileDescriptor, IsBoundedAndSaysWhatWasSkipped) {
  server.serve("/moreapps.json", GetParam().json(), "application/json");
  MoreAppsHandler* h = start_run();
  EXPECT_EQ(h->_currentDesc.has_value(), GetParam().valid);
  if (h->_currentDesc) {
    EXPECT_EQ(h->_currentDesc->AppsCount, GetParam().count);
  }
  if (*GetParam().line) {
    EXPECT_EQ(lines_starting(GetParam().line).size(), 1u);
  }
  for (const std::string& t : log_texts()) EXPECT_LE(t.size(), 4200u);
  EXPECT_LE(BundleIdList::instance->urls.size(), MoreAppsHandler::kMaxRememberedPicks);
}

std::string apps_json(size_t n, const std::string& id_text = "") {
  std::string out = R"({"Version": 1, "AppsList-Android": [)";
  for (size_t i = 0; i < n; ++i)
    out += (i ? "," : "") + std::string(R"({"AppTitle": "App", "Id": ")") +
           (id_text.empty() ? "id." + std::to_string(i) : id_text) + R"("})";
  return out + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, HostileDescriptor,
    ::testing::Values(
        HostileCase{"ManyApps", [] { return apps_json(5000); }, true, 256, "AppShelf: skipped 4744 app(s)"},
        HostileCase{"HugeId", [] { return apps_json(1, std::string(300000, 'x')); }, true, 0,
                    "AppShelf: skipped 1 app(s)"},
        HostileCase{
            "DeepNesting",
            [] { return R"({"Version": 1, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"; }, false,
            0, "AppShelf: the descriptor nests deeper than 16 levels"},
        HostileCase{"Oversized", [] { return R"({"Version": 1, "x": ")" + std::string(2u << 20, 'a') + "\"}"; }, false,
                    0, "AppShelf: the descriptor is 2097175 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The picks are remembered within a bound, the newest kept.
TEST_F(MoreAppsTest, RememberedPicksKeepTheNewest) {
  std::vector<std::string> promoted(MoreAppsHandler::kMaxRememberedPicks, "com.pelmora.old");
  MoreAppsHandler* h = start_run(0, promoted);
  for (int i = 0; i < 3; ++i) cycle(h);
  const auto& urls = BundleIdList::instance->urls;
  EXPECT_EQ(urls.size(), MoreAppsHandler::kMaxRememberedPicks);
  EXPECT_NE(urls.back(), "com.pelmora.old");
}

// An icon past its bound is not kept; the item still shows (without a picture).
TEST_F(MoreAppsTest, OversizedIconIsNotKept) {
  for (int i = 0; i < 3; ++i)
    server.serve("/icons/" + std::to_string(i) + ".png", std::string(MoreAppsHandler::kMaxIconBytes + 1, 'p'),
                 "image/png");
  start_run();
  EXPECT_EQ(lines_starting("AppShelf: icon ").size(), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(icon_path(i)));
}

// Icons just under the size an icon may take, more of them than the cache may hold together: the
// cache stays within its bound whatever is shown, says so for each icon it does not keep, and
// the next start on a short descriptor leaves only that descriptor's icons.
TEST_F(MoreAppsTest, IconCacheStaysWithinItsBytesAndTheNextStartKeepsOnlyWhatItNames) {
  constexpr int kApps = 24;  // 24 x (2 MB - 1) is past the 32 MB all icons may take
  std::vector<App> apps;
  for (int i = 0; i < kApps; ++i) {
    apps.push_back({"App " + std::to_string(i), "com.example.app" + std::to_string(i)});
    server.serve("/icons/" + std::to_string(i) + ".png", std::string(MoreAppsHandler::kMaxIconBytes - 1, 'p'),
                 "image/png");
  }
  serve_apps(apps, 1);
  MoreAppsHandler* h = start_run();
  auto cache_bytes = [&] {
    uintmax_t total = 0;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir))
      if (entry.path().filename().string().rfind(MoreAppsHandler::kIconFilePrefix, 0) == 0) {
        total += entry.file_size();
        ++files;
      }
    return std::make_pair(total, files);
  };
  for (int i = 0; i < kApps; ++i) {
    cycle(h);
    EXPECT_LE(cache_bytes().first, MoreAppsHandler::kMaxIconCacheBytes) << "after cycle " << i;
  }
  EXPECT_GE(server.targets_starting("/icons/").size(), static_cast<size_t>(kApps) / 2) << "too few icons shown";
  EXPECT_FALSE(lines_starting("AppShelf: icon ").empty()) << "an icon that would pass the bound is not kept silently";

  serve_apps({apps[0], apps[1], apps[2]}, 2);
  start_run();
  EXPECT_LE(cache_bytes().second, 3u);
}

TEST(ParseItem, MissingOrNonTextMembersReadAsEmpty) {
  const auto desc =
      MoreAppsHandler::parseResponse(R"({"AppsList-Android": [{"AppTitle": "Tyre Town", "Id": 42, "Extra": true}]})");
  ASSERT_TRUE(desc.has_value());
  EXPECT_EQ(desc->Items[0].AppTitle, "Tyre Town");
  EXPECT_EQ(desc->Items[0].IconUrl, "");
  EXPECT_EQ(desc->Items[0].Id, "");
}

// [SECTION] Display cycles ------------------------------------------------------------------------

TEST_F(MoreAppsTest, OneAppIsShownOnEveryCycleEvenWhenInstalledAndPromoted) {
  serve_apps({{"Tyre Town", "com.pelmora.tyretown"}}, 0);
  installed = {"com.pelmora.tyretown"};
  MoreAppsHandler* h = start_run(0, {"com.pelmora.tyretown"});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown_name(), "Tyre Town");
    cycle(h);
  }
  EXPECT_EQ(lines_starting("Finalized 0 com.pelmora.tyretown").size(), 4u);
}

TEST_F(MoreAppsTest, AllPromotedVisitsStartPlusOneThreeSixThenTen) {
  const std::vector<std::string> ids = {"com.pelmora.tyretown", "com.pelmora.caferacer", "com.pelmora.busdepot"};
  start_run(0, ids);
  const auto up = lines_starting("up =>");
  ASSERT_EQ(up.size(), 1u);
  const int s = up[0][5] - '0';
  EXPECT_EQ(up[0], "up =>" + std::to_string(s) + " " + ids[static_cast<size_t>(s)]);
  std::vector<std::string> expected;
  for (int step : {1, 3, 6, 10}) {
    const int p = (s + step) % 3;
    expected.push_back("b1 =>" + std::to_string(p) + " " + ids[static_cast<size_t>(p)]);
  }
  EXPECT_EQ(lines_starting("b1 =>"), expected);
  // Nothing is on display yet: the second pass takes the first position it tests.
  EXPECT_TRUE(lines_starting("b2 =>").empty());
  const int last = (s + 10) % 3;
  EXPECT_TRUE(logged("Finalized " + std::to_string(last) + " " + ids[static_cast<size_t>(last)]));
  // Promoted ids skip the installed check; only the second pass asked once.
  EXPECT_EQ(lines_starting(" ********LaunchOtherApp ").size(), 1u);
  EXPECT_TRUE(logged("count 3"));
}

// A pick among many promoted apps tries each in turn, as a pick among three does, but a few tries a
// frame: the same lines in the same order, the same app picked, and no frame with more tries.
TEST_F(MoreAppsTest, PickAmongManyPromotedAppsIsSpreadOverFramesWithTheSameTries) {
  std::vector<App> apps;
  std::vector<std::string> ids;
  for (int i = 0; i < 40; ++i) {
    ids.push_back("com.pelmora.app" + std::to_string(i));
    apps.push_back({"App " + std::to_string(i), ids.back()});
    server.serve("/icons/" + std::to_string(i) + ".png", sample_icon(), "image/png");
  }
  serve_apps(apps, 0);
  start_run(0, ids);
  const auto up = lines_starting("up =>");
  ASSERT_EQ(up.size(), 1u);
  int p = std::stoi(up[0].substr(5));
  std::vector<std::string> expected;
  for (int k = 1; k <= 41; ++k) {
    p = (p + k) % 40;
    expected.push_back("b1 =>" + std::to_string(p) + " " + ids[static_cast<size_t>(p)]);
  }
  EXPECT_EQ(lines_starting("b1 =>"), expected);
  EXPECT_TRUE(logged("Finalized " + std::to_string(p) + " " + ids[static_cast<size_t>(p)]));
  EXPECT_EQ(shown_name(), "App " + std::to_string(p));
  std::map<uint64_t, int> tries_in_frame;
  for (const platform::Event& e : engine().events().of_kind("log"))
    if (e.fields.value("text", "").rfind("b1 =>", 0) == 0) ++tries_in_frame[e.frame];
  EXPECT_GE(tries_in_frame.size(), 41u / MoreAppsHandler::kPickTriesPerFrame);
  for (const auto& [frame, tries] : tries_in_frame) EXPECT_LE(tries, MoreAppsHandler::kPickTriesPerFrame) << frame;
}

// The frame an icon lands in only fills in and shows a copy of the item made earlier: at the start
// for the first item, at the pick of each later cycle for the next one.
TEST_F(MoreAppsTest, EachItemShownIsTheHiddenCopyMadeBeforeItsIconLanded) {
  start_run(0, {}, /*wait=*/false);
  EXPECT_EQ(shown(), nullptr);
  platform::SceneObject* panel = engine().find_any("MoreApps");
  ASSERT_EQ(panel->children().size(), 1u);
  platform::SceneObject* made_ahead = panel->children()[0];
  EXPECT_EQ(made_ahead->name(), "GP AppItem(Clone)");
  EXPECT_FALSE(made_ahead->active_self());
  settle();
  ASSERT_EQ(shown(), made_ahead);
  EXPECT_NE(shown()->find_child("#0/#0")->get_component<platform::Image>()->sprite, nullptr);
  EXPECT_NE(shown_name(), "");

  // The next cycle's copy waits hidden beside the shown item until that cycle's icon lands.
  MoreAppsHandler* h = MoreAppsHandler::instance;
  ASSERT_TRUE(platform::call_op(h, "updateUI", platform::Arg(false)));
  engine().step(kFrame);
  platform::SceneObject* next = nullptr;
  for (platform::SceneObject* child : panel->children())
    if (!child->active_self()) next = child;
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name(), "GP AppItem(Clone)");
  settle();
  EXPECT_EQ(shown(), next);
  EXPECT_EQ(panel->children().size(), 1u);  // the item it replaced is gone
}

TEST_F(MoreAppsTest, InstalledAppsAreSkippedByThePick) {
  installed = {"com.pelmora.tyretown", "com.pelmora.busdepot"};
  MoreAppsHandler* h = start_run();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown_name(), "Café Racer");
    // Off the display again, so the second pass does not push the pick away from it.
    BundleIdList::instance->onlyOnDisplay.clear();
    BundleIdList::instance->urls.clear();
    cycle(h);
  }
}

TEST_F(MoreAppsTest, MalformedInstalledListCountsAsNotInstalled) {
  installed = "com.pelmora.tyretown";
  start_run();
  EXPECT_FALSE(lines_starting("exception").empty());
  EXPECT_NE(shown(), nullptr);
}

TEST_F(MoreAppsTest, DuplicateIdIsPickedTwiceAndATapRemovesOneOccurrence) {
  serve_apps({{"Twin", "com.pelmora.twin"}, {"Twin again", "com.pelmora.twin"}}, 0);
  MoreAppsHandler* h = start_run();
  cycle(h);
  BundleIdList* lists = BundleIdList::instance;
  EXPECT_EQ(lists->urls, (std::vector<std::string>{"com.pelmora.twin", "com.pelmora.twin"}));
  EXPECT_EQ(lists->onlyOnDisplay.size(), 2u);
  ASSERT_NE(shown(), nullptr);
  shown()->get_component<platform::Button>()->click();
  // One occurrence left with the tap; the cycle the tap started added its own pick.
  EXPECT_EQ(lists->onlyOnDisplay.size(), 2u);
  EXPECT_EQ(lists->urls.size(), 3u);
}

TEST(ListWidget, PreparedCopyStaysHiddenUntilAddedThenShowsLastAndFilledIn) {
  platform::Engine e;
  platform::SceneObject* panel = e.create_object("Panel");
  auto* list = panel->add_component<platform::ListWidget>();
  list->prepare_item();
  list->prepare_item();  // one copy waits, however often it is asked for
  ASSERT_EQ(panel->children().size(), 1u);
  platform::SceneObject* spare = panel->children()[0];
  EXPECT_FALSE(spare->active_self());
  EXPECT_EQ(e.find("GP AppItem(Clone)"), nullptr);
  EXPECT_TRUE(list->items().empty());
  e.create_object("Made later", panel);

  platform::SceneObject* item = list->add_item({nullptr, "Tyre Town", {}});
  EXPECT_EQ(item, spare);
  EXPECT_TRUE(item->active_self());
  EXPECT_EQ(panel->children().back(), item);  // drawn over what was there, as a fresh copy is
  EXPECT_EQ(e.find("GP AppItem(Clone)"), item);
  EXPECT_EQ(item->find_child("Name")->get_component<platform::Text>()->text(), "Tyre Town");
  EXPECT_EQ(list->items(), std::vector<platform::SceneObject*>{item});

  // Without a copy waiting, one is made on the spot.
  list->clear();
  platform::SceneObject* fresh = list->add_item({nullptr, "Bus Depot", {}});
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, spare);
  EXPECT_EQ(e.find("GP AppItem(Clone)"), fresh);
}

TEST_F(MoreAppsTest, ShownIconIsTheDecodedFileAtFortyPixelsPerUnit) {
  start_run();
  ASSERT_NE(shown(), nullptr);
  auto* image = shown()->find_child("#0/#0")->get_component<platform::Image>();
  ASSERT_TRUE(image->sprite);
  EXPECT_FLOAT_EQ(image->sprite->pixels_per_unit, 40.0f);
  ASSERT_TRUE(image->sprite->image);
  EXPECT_EQ(image->sprite->image->width, 64);
  EXPECT_EQ(image->sprite->image->height, 64);
  EXPECT_EQ(shown()->local_scale(), (platform::Vec3{1, 1, 1}));
  EXPECT_TRUE(engine().load_errors().empty()) << engine().load_errors().front();
}

// The same icon file on every cycle (it is fetched again each time) keeps one decoded picture.
TEST_F(MoreAppsTest, SameIconFileKeepsOneDecodedPicture) {
  serve_apps({{"Tyre Town", "com.pelmora.tyretown"}}, 0);
  MoreAppsHandler* h = start_run();
  auto sprite = [&] { return shown()->find_child("#0/#0")->get_component<platform::Image>()->sprite; };
  ASSERT_NE(shown(), nullptr);
  const auto first = sprite();
  ASSERT_TRUE(first);
  cycle(h);
  cycle(h);
  EXPECT_EQ(sprite(), first);
  // A new picture under the same address is decoded again.
  const std::vector<uint8_t> other = test_png::flat_png(32, 32);
  server.serve("/icons/0.png", std::string(other.begin(), other.end()), "image/png");
  cycle(h);
  ASSERT_TRUE(sprite());
  EXPECT_NE(sprite(), first);
  EXPECT_EQ(sprite()->image->width, 32);
}

// A small file declaring a huge picture: refused with its size, once per file, and the item is
// still shown (with the template's icon) on every cycle.
TEST_F(MoreAppsTest, HugeIconIsRefusedWithItsSizeAndTheItemStillShows) {
  serve_apps({{"Tyre Town", "com.pelmora.tyretown"}}, 0);
  const std::vector<uint8_t> huge = test_png::flat_png(8192, 8192);
  ASSERT_LT(huge.size(), 400u * 1024);
  server.serve("/icons/0.png", std::string(huge.begin(), huge.end()), "image/png");
  MoreAppsHandler* h = start_run();
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(shown_name(), "Tyre Town");
  EXPECT_FALSE(shown()->find_child("#0/#0")->get_component<platform::Image>()->sprite);
  cycle(h);
  cycle(h);
  ASSERT_NE(shown(), nullptr);
  const auto refusals = lines_starting("AppShelf: icon " + icon_path(0) + " does not decode: too large: 8192 x 8192");
  EXPECT_EQ(refusals.size(), 1u);
}

// A failed icon download, with and without a file from an earlier download.
struct IconCase {
  const char* name;
  bool earlier_file;
  bool shown;
};
void PrintTo(const IconCase& c, std::ostream* os) {
  *os << c.name;
}

class FailedIcon : public MoreAppsTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(FailedIcon, UsesAnEarlierFileOrLeavesThePanelEmpty) {
  const IconCase& c = GetParam();
  MoreAppsHandler* h = start_run();
  for (int i = 0; i < 3; ++i) {
    server.remove("/icons/" + std::to_string(i) + ".png");
    if (!c.earlier_file) std::filesystem::remove(icon_path(i));
    if (c.earlier_file) std::ofstream(icon_path(i), std::ios::binary) << sample_icon();
  }
  MoreAppsHandler::_updatesChecked = false;  // so a completed cycle would start a check
  server.clear_targets();
  engine().log().clear();
  cycle(h);
  EXPECT_EQ(lines_starting("AppShelf: WWW error: HTTP 404").size(), 1u);
  EXPECT_TRUE(logged("AppShelf: Failded to load image"));
  EXPECT_EQ(shown() != nullptr, c.shown);
  EXPECT_EQ(screen_titles().size(), c.shown ? 1u : 0u);
  EXPECT_EQ(descriptor_requests(), c.shown ? 1u : 0u);  // the end check runs only after a report
  if (c.shown) {
    EXPECT_TRUE(shown()->find_child("#0/#0")->get_component<platform::Image>()->sprite);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedIcon,
                         ::testing::Values(IconCase{"EarlierFileIsShown", true, true},
                                           IconCase{"NoFileLeavesThePanelEmpty", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoreAppsTest, IconThatDoesNotDecodeGivesNoSprite) {
  for (int i = 0; i < 3; ++i)
    server.serve("/icons/" + std::to_string(i) + ".png", "<html>not an image</html>", "text/html");
  start_run();
  ASSERT_NE(shown(), nullptr);
  EXPECT_FALSE(shown()->find_child("#0/#0")->get_component<platform::Image>()->sprite);
  EXPECT_EQ(lines_starting("AppShelf: icon ").size(), 1u);
  EXPECT_EQ(screen_titles().size(), 1u);
}

TEST_F(MoreAppsTest, IconAddressOutsideHttpIsRefused) {
  const std::string secret = data_dir + "/secret.txt";
  std::ofstream(secret) << "not for download";
  descriptor_text =
      nlohmann::json{{"Version", 0},
                     {"AppsList-Android", {{{"AppTitle", "Local"}, {"IconUrl", "file://" + secret}, {"Id", "x.y"}}}}}
          .dump();
  server.serve("/moreapps.json", descriptor_text, "application/json");
  start_run();
  EXPECT_EQ(lines_starting("AppShelf: WWW error: ").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(icon_path(0)));
  EXPECT_EQ(shown(), nullptr);
}

TEST_F(MoreAppsTest, AppWithoutTitleIsShownUnreportedAndEndsTheCycle) {
  serve_apps({{"", "com.pelmora.untitled"}}, 0);
  MoreAppsHandler* h = start_run();
  MoreAppsHandler::_updatesChecked = false;
  server.clear_targets();
  cycle(h);
  EXPECT_EQ(shown_name(), "");
  EXPECT_TRUE(screen_titles().empty());
  EXPECT_EQ(descriptor_requests(), 0u);
}

TEST_F(MoreAppsTest, CycleWithTitleRunsTheEndCheckOnlyWhenNoneRan) {
  MoreAppsHandler* h = start_run();
  server.clear_targets();
  cycle(h);  // a check already ran in this run
  EXPECT_EQ(descriptor_requests(), 0u);
  MoreAppsHandler::_updatesChecked = false;
  cycle(h, /*forceReplace=*/true);
  EXPECT_EQ(descriptor_requests(), 0u);
  cycle(h);
  EXPECT_EQ(descriptor_requests(), 1u);
}

TEST_F(MoreAppsTest, EmptyAppListClearsThePanel) {
  MoreAppsHandler* h = start_run();
  ASSERT_NE(shown(), nullptr);
  h->_currentDesc = MoreAppsHandler::MoreAppsDescriptor{};
  cycle(h);
  EXPECT_EQ(shown(), nullptr);
}

// [SECTION] Taps ----------------------------------------------------------------------------------

struct TapCase {
  const char* name;
  float before;
  float after;
};
void PrintTo(const TapCase& c, std::ostream* os) {
  *os << c.name;
}

class TapTimeScale : public MoreAppsTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTimeScale, PausedTapLeavesTheGameCrawling) {
  start_run();
  ASSERT_NE(shown(), nullptr);
  engine().set_time_scale(GetParam().before);
  shown()->get_component<platform::Button>()->click();
  EXPECT_FLOAT_EQ(engine().time_scale(), GetParam().after);
  EXPECT_FALSE(MoreAppsHandler::instance->timeCheck);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapTimeScale,
                         ::testing::Values(TapCase{"Paused", 0.0f, 0.01f}, TapCase{"Running", 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Store links and report senders in both flavours.
struct FlavourCase {
  const char* name;
  int amazon_ads;
  std::string id;
  std::string link;
  std::string tid;
  std::string cd;  // the tap's report: the id, escaped as every screen name is
};
void PrintTo(const FlavourCase& c, std::ostream* os) {
  *os << c.name;
}

class TapFlavour : public MoreAppsTest, public ::testing::WithParamInterface<FlavourCase> {};

TEST_P(TapFlavour, OpensTheStoreLinkAndReportsThroughTheFlavoursVariant) {
  const FlavourCase& c = GetParam();
  serve_apps({{"Tyre Town", c.id}}, 0);
  MoreAppsHandler* h = start_run(c.amazon_ads);
  ASSERT_NE(shown(), nullptr);
  server.clear_targets();
  shown()->get_component<platform::Button>()->click();
  settle();
  EXPECT_EQ(h->link, c.link);
  EXPECT_EQ(*run->opened, std::vector<std::string>{c.link});
  const auto hits = server.targets_starting("/collect?");
  ASSERT_EQ(hits.size(), 2u);  // the tap, then the impression of the cycle it started
  for (const std::string& hit : hits) EXPECT_NE(hit.find("&tid=" + c.tid + "&"), std::string::npos) << hit;
  // The two hits travel at once, so either may reach the server first.
  const auto titles = screen_titles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), c.cd), titles.end()) << "the tap was not reported";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TapFlavour,
    ::testing::Values(FlavourCase{"GooglePlay", 0, "com.pelmora.tyre_town", kPlay + "?id=com.pelmora.tyre_town",
                                  "UA-111111111-01", "com.pelmora.tyre_town"},
                      FlavourCase{"Amazon", 1, "com.pelmora.tyre_town", kAmazon + "com.pelmora.tyre_town",
                                  "UA-222222222-02", "com.pelmora.tyre_town"},
                      // A downloaded id can only ever be the query value of the link.
                      FlavourCase{"HostileId", 0, "x&y=1 /../;$(rm)", kPlay + "?id=x%26y%3d1%20%2f..%2f%3b%24%28rm%29",
                                  "UA-111111111-01", "x%26y%3d1+%2f..%2f%3b%24(rm)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
