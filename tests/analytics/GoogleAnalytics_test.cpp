// Usage-report hits as the collector receives them: exact query strings over real HTTP.
#include "analytics/GoogleAnalytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "analytics/GoogleAnalytics_Amazon.h"
#include "analytics/GoogleAnalytics_Android.h"
#include "analytics/GoogleAnalytics_iOS.h"
#include "analytics/MeasurementHit.h"
#include "analytics/RecordingServer.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/services/web.h"

namespace {

// Sends real HTTP requests from the analytics senders to a local recording server and compares the
// raw request targets with whole expected strings. The fixture points the collector setting at
// that server and fills the identity settings before a sender exists, because a sender takes its
// identity from them once and then holds it. Engine time moves only with step(), while requests
// finish in real time, so the tests step frames and sleep in turn until the hits are in. Later
// tests cover the one-instance rule, the placeholder property of the variants and the escaping
// rule alone.
constexpr double kFrame = 1.0 / 60;

class AnalyticsTest : public ::testing::Test {
 protected:
  // The instance pointers are static and would still point at senders of the previous test's
  // engine; a new sender would then take itself for a duplicate. Bundle 4 and ABundle 7 differ so
  // that the "av" field shows which flavour was read. The screen size is what appears as
  // sr=1080x1920.
  void SetUp() override {
    GoogleAnalytics::instance = nullptr;
    GoogleAnalytics_Amazon::instance = nullptr;
    GoogleAnalytics_Android::instance = nullptr;
    GoogleAnalytics_iOS::instance = nullptr;
    settings().merge({{"web", {{"analytics_collector", server.base()}}},
                      {"addids",
                       {{"propertyID", "UA-123456789-01"},
                        {"AmazonPropertyID", "UA-987654321-02"},
                        {"AppName", "Torvane Garage"},
                        {"Package", "com.pelmora.torvane"},
                        {"Bundle", 4},
                        {"ABundle", 7}}}});
    engine.input().screen_width = 1080;
    engine.input().screen_height = 1920;
    cid = engine.device().unique_identifier();
  }

  // remove_all() on a folder that was never made does nothing, so tests without a scene file need
  // no special case.
  void TearDown() override { std::filesystem::remove_all(scene_dir()); }

  platform::Settings& settings() { return engine.service<platform::Settings>(); }

  // The process id keeps test processes that run side by side out of each other's scene files.
  static std::filesystem::path scene_dir() {
    return std::filesystem::temp_directory_path() / ("torvane-analytics-" + std::to_string(::getpid()));
  }

  template <class T>
  T* make_sender(const std::string& name = "Analytics") {
    T* sender = engine.create_object(name)->add_component<T>();
    engine.step(kFrame);  // its start: the identity is filled before the first frame
    return sender;
  }

  // Steps frames until `count` hits have arrived and every hit's sequence has ended.
  std::vector<std::string> hits(size_t count) {
    // Gives up after 3000 frames, which is at least three seconds of real sleep, and then returns
    // whatever has arrived, so a missing hit fails in the caller's comparison and does not hang.
    // The server holds no file for /collect and answers 404, but it records the target before
    // looking the file up, so the hit still counts.
    for (int frame = 0; frame < 3000; ++frame) {
      engine.step(kFrame);
      // Both conditions matter: the server can have recorded a request whose sequence has not yet
      // seen the answer. Using >= lets a surplus hit end the wait and then show up in the returned
      // list.
      if (server.targets_starting("/collect?").size() >= count && engine.running_sequences() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server.targets_starting("/collect?");
  }

  // A scene file holding one object with the given component, for scene-load tests.
  std::string scene_with(const std::string& type, const std::string& fields = "") {
    const auto dir = scene_dir();
    std::filesystem::create_directories(dir);
    const auto path = dir / (type + ".json");
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so it
    // is complete before the path is handed to the engine. Extra fields are raw JSON members:
    // "propertyID": "x" lands after the type, separated by a comma.
    std::ofstream(path) << R"({"objects": [{"name": "Senders", "components": [{"type": ")" << type << '"'
                        << (fields.empty() ? "" : ", " + fields) << "}]}]}";
    return path.string();
  }

  // Declared before the engine, so it is destroyed after it: the server is still answering while
  // the engine shuts down.
  RecordingServer server;
  platform::Engine engine;
  std::string cid;
};

// Head of every hit of the fixture's Google Play identity, up to and including "av".
std::string play_head(const std::string& type, const std::string& cid) {
  // Built from the fixture's settings: tid is propertyID, aid is Package and av is Bundle, while
  // the space in the app name becomes a plus sign.
  return "/collect?v=1&ul=en-us&t=" + type +
         "&sr=1080x1920&an=Torvane+Garage&a=448166238&tid=UA-123456789-01&aid=com.pelmora.torvane&cid=" + cid +
         "&_u=.sB&av=4";
}

TEST_F(AnalyticsTest, ScreenViewGoesOutAsTheExactQuery) {
  // Spaces turn into "+" and the colon into "%3a", with lower-case hex digits. The comparison
  // covers the whole target, so a change in the order of the fields fails too.
  make_sender<GoogleAnalytics>()->LogScreen("Torvane GamePlay Level : 3");
  EXPECT_EQ(hits(1), std::vector<std::string>{play_head("appview", cid) +
                                              "&_v=ma1b3&cd=Torvane+GamePlay+Level+%3a+3&qt=2500&z=185"});
}

TEST_F(AnalyticsTest, EventGoesOutWithCategoryAndAction) {
  // An event carries ec and ea where a screen view has cd. The "é" is two bytes in UTF-8, c3 and
  // a9, and each byte is escaped by itself.
  make_sender<GoogleAnalytics>()->LogEvent("Shop & Buy", "Café Racer");
  EXPECT_EQ(hits(1), std::vector<std::string>{play_head("event", cid) +
                                              "&_v=ma1b3&ec=Shop+%26+Buy&ea=Caf%c3%a9+Racer&qt=2500&z=185"});
}

TEST_F(AnalyticsTest, AmazonFlavourSendsAmazonPropertyAndVersionWithPlayNameAndPackage) {
  // Set before the sender is made, because the flavour is read when the identity is filled. Only
  // tid and av change, to AmazonPropertyID and ABundle 7; the name and package stay as they were.
  engine.store().set_int("AmazonAds", 1);
  make_sender<GoogleAnalytics>()->LogScreen("RU");
  EXPECT_EQ(hits(1),
            std::vector<std::string>{"/collect?v=1&ul=en-us&t=appview&sr=1080x1920&an=Torvane+Garage&a=448166238"
                                     "&tid=UA-987654321-02&aid=com.pelmora.torvane&cid=" +
                                     cid + "&_u=.sB&av=7&_v=ma1b3&cd=RU&qt=2500&z=185"});
}

TEST_F(AnalyticsTest, HeldFieldsGoOutUnescapedAndAreReadOnce) {
  // make_sender() has already run the sender's start, so the values assigned below replace what it
  // filled in and are not overwritten later.
  GoogleAnalytics* ga = make_sender<GoogleAnalytics>();
  // Characters the escaping rule would change pass through in sr, tid, aid and av.
  ga->screenRes = "1080x1920!";
  // With escaping, this colon would go out as "%3a", and the "/" and "+" below as "%2f" and "%2b".
  ga->propertyID = "UA-1:2";
  ga->bundleID = "com.x/y";
  ga->appVersion = "4+1";
  // A later rotation or flavour change does not reach the held identity.
  engine.input().screen_width = 1920;
  engine.store().set_int("AmazonAds", 1);
  ga->LogScreen("Mod Selection");
  EXPECT_EQ(hits(1), std::vector<std::string>{"/collect?v=1&ul=en-us&t=appview&sr=1080x1920!&an=Torvane+Garage"
                                              "&a=448166238&tid=UA-1:2&aid=com.x/y&cid=" +
                                              cid + "&_u=.sB&av=4+1&_v=ma1b3&cd=Mod+Selection&qt=2500&z=185"});
}

TEST_F(AnalyticsTest, HitBeforeTheSendersFirstFrameCarriesItsIdentity) {
  // A caller's start() may run before the sender's in the same frame.
  GoogleAnalytics* ga = engine.create_object("Analytics")->add_component<GoogleAnalytics>();
  // No frame has been stepped since the component was added, so the sender must fill its identity
  // on demand, not wait for its start.
  ga->LogScreen("Torvane Main_Menu");
  EXPECT_EQ(hits(1),
            std::vector<std::string>{play_head("appview", cid) + "&_v=ma1b3&cd=Torvane+Main_Menu&qt=2500&z=185"});
}

TEST_F(AnalyticsTest, TwoReportsInOneFrameAreTwoRequests) {
  GoogleAnalytics* ga = make_sender<GoogleAnalytics>();
  ga->LogScreen("Torvane levelFailed :4");
  ga->LogScreen("Torvane LevelCompleted 2");
  std::vector<std::string> got = hits(2);
  // Upper case sorts before lower case in ASCII, so LevelCompleted comes before levelFailed in the
  // expected list.
  std::sort(got.begin(), got.end());  // independent requests: their order is not fixed
  EXPECT_EQ(got, (std::vector<std::string>{
                     play_head("appview", cid) + "&_v=ma1b3&cd=Torvane+LevelCompleted+2&qt=2500&z=185",
                     play_head("appview", cid) + "&_v=ma1b3&cd=Torvane+levelFailed+%3a4&qt=2500&z=185"}));
}

TEST_F(AnalyticsTest, FailedRequestIsDroppedSilently) {
  // A refused connection: bind a port, then let it go, so nothing listens there.
  std::string dead;
  {
    RecordingServer gone;
    dead = gone.base();
  }
  settings().set("web.analytics_collector", dead);
  GoogleAnalytics* ga = make_sender<GoogleAnalytics>();
  // Drops the lines written while the sender was set up, so the check at the end looks only at
  // what the failed requests logged.
  engine.log().clear();
  ga->LogScreen("Ads_Failed");
  settings().set("web.analytics_collector", server.base() + "/nothing-here");  // a 404
  ga->LogScreen("Rewarded_Failed");
  // hits() cannot do the waiting here: one request reaches no server, and the other's path does
  // not begin with /collect. The end of the sequences is the only sign that both are over.
  for (int frame = 0; frame < 3000 && engine.running_sequences() > 0; ++frame) {
    engine.step(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Tells a real finish from a loop that ran out of frames.
  EXPECT_EQ(engine.running_sequences(), 0u);
  for (const platform::LogLine& line : engine.log().lines())
    EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
}

TEST_F(AnalyticsTest, NoCollectorConfiguredSendsNothing) {
  settings().set("web.analytics_collector", "");
  GoogleAnalytics* ga = make_sender<GoogleAnalytics>();
  ga->LogScreen("MainMenu");
  ga->LogEvent("Level", "Start");
  // Checked before any frame is stepped, so a request or sequence that had been started could not
  // have ended unnoticed.
  EXPECT_EQ(engine.web().in_flight(), 0u);
  EXPECT_EQ(engine.running_sequences(), 0u);
  engine.step(kFrame);
  for (const platform::LogLine& line : engine.log().lines())
    EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
}

TEST_F(AnalyticsTest, OneLiveSenderPerClassSurvivesSceneLoads) {
  const std::string scene = scene_with("GoogleAnalytics");
  ASSERT_TRUE(engine.load_scene_file(scene, "Splash", 0));
  engine.step(kFrame);
  GoogleAnalytics* first = GoogleAnalytics::instance;
  ASSERT_NE(first, nullptr);
  // The scene is loaded again: its new sender removes its own object at creation.
  ASSERT_TRUE(engine.load_scene_file(scene, "Splash", 0));
  engine.step(kFrame);
  engine.step(kFrame);
  EXPECT_EQ(GoogleAnalytics::instance, first);
  EXPECT_TRUE(first->is_alive());
  // The pointer check alone would miss a second sender that never became the instance but stayed
  // in the scene; counting the components finds it.
  EXPECT_EQ(engine.find_objects_of_type<GoogleAnalytics>(true).size(), 1u);
  first->LogScreen("Torvane LevelSelection");
  EXPECT_EQ(hits(1).size(), 1u);
}

// Each class needs its own static pointer: with a shared one, the second sender made here would
// remove itself as a duplicate.
TEST_F(AnalyticsTest, VariantsHaveTheirOwnInstance) {
  auto* ga = make_sender<GoogleAnalytics>("A");
  auto* amazon = make_sender<GoogleAnalytics_Amazon>("B");
  auto* android = make_sender<GoogleAnalytics_Android>("C");
  EXPECT_EQ(GoogleAnalytics::instance, ga);
  EXPECT_EQ(GoogleAnalytics_Amazon::instance, amazon);
  EXPECT_EQ(GoogleAnalytics_Android::instance, android);
}

// The placeholder rule of the variants, by flavour and by whether the first scene is loaded.
struct PlaceholderCase {
  std::string type;
  int amazon_ads;
  int build_index;  // of the scene the variant sits in
  // The property id expected in the hit: either the one given in the scene file or the placeholder
  // that replaced it.
  std::string tid;
};
// GoogleTest finds this overload by its argument type and uses it to print the parameter when a
// case fails.
void PrintTo(const PlaceholderCase& c, std::ostream* os) {
  *os << c.type << " AmazonAds=" << c.amazon_ads << " scene=" << c.build_index;
}

class PlaceholderRule : public AnalyticsTest, public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(PlaceholderRule, SwitchesTheVariantsPropertyForGood) {
  const PlaceholderCase& c = GetParam();
  engine.store().set_int("AmazonAds", c.amazon_ads);
  // The variant's identity comes from its own scene fields, not from the "addids" settings, so the
  // ids here differ from those of the fixture.
  const std::string scene = scene_with(c.type, R"("propertyID": "UA-555555555-05", "bundleID": "com.pelmora.variant")");
  ASSERT_TRUE(engine.load_scene_file(scene, "Launch", c.build_index));
  ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
  engine.step(kFrame);
  engine.step(kFrame);
  // The class is known only by name at run time, so the component is looked up by that name and
  // used through the base class HitSender.
  auto* sender = static_cast<HitSender*>(engine.find_live_component(c.type));
  ASSERT_NE(sender, nullptr);
  // Leaving the first scene does not undo a replacement.
  ASSERT_TRUE(engine.load_scene_file(scene_with("BundleIdList"), "Main Menu", 1));
  engine.step(kFrame);
  sender->LogScreen("Tyre Town");
  const std::vector<std::string> got = hits(1);
  ASSERT_EQ(got.size(), 1u);
  // The match runs from tid through aid and its closing "&", so a longer id cannot pass as a
  // prefix and the package is shown to be left alone.
  EXPECT_NE(got[0].find("&tid=" + c.tid + "&aid=com.pelmora.variant&"), std::string::npos) << got[0];
}

// In the first scene the Amazon variant loses its property when AmazonAds is 0 and the Android
// variant when it is 1, so only the sender that fits the flavour keeps a real id. The iOS variant
// is replaced with the flag at 0.
INSTANTIATE_TEST_SUITE_P(Variants, PlaceholderRule,
                         ::testing::Values(PlaceholderCase{"GoogleAnalytics_Amazon", 0, 0, "00-00000000-0"},
                                           PlaceholderCase{"GoogleAnalytics_Amazon", 1, 0, "UA-555555555-05"},
                                           PlaceholderCase{"GoogleAnalytics_Android", 1, 0, "00-00000000-0"},
                                           PlaceholderCase{"GoogleAnalytics_Android", 0, 0, "UA-555555555-05"},
                                           PlaceholderCase{"GoogleAnalytics_iOS", 0, 0, "00-00000000-0"},
                                           // Away from the first scene the rule does not apply.
                                           PlaceholderCase{"GoogleAnalytics_Amazon", 0, 3, "UA-555555555-05"}),
                         [](const auto& info) {
                           // Cuts off "GoogleAnalytics_", which is 16 characters, so the first
                           // case is named Amazon_AmazonAds0_scene0. The scene number is needed
                           // for unique names: two Amazon cases share the flag value 0.
                           return info.param.type.substr(16) + "_AmazonAds" + std::to_string(info.param.amazon_ads) +
                                  "_scene" + std::to_string(info.param.build_index);
                         });

// The collector's escaping rule on its own.
struct EscapeCase {
  std::string text;
  std::string escaped;
};
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class EscapeHitText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeHitText, MatchesTheCollectorsRule) {
  // Called directly, without engine or server, so a failure here points at the escaping rule and
  // not at how the query is put together.
  EXPECT_EQ(analytics::escape_hit_text(GetParam().text), GetParam().escaped);
}

// Bytes outside ASCII and control characters are escaped one by one as two lower-case hex digits:
// a tab gives %09 and the byte 7f gives %7f. The last case states its length, 9, which covers the
// eight characters of the text with its tab and the final 7f byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeHitText,
    ::testing::Values(EscapeCase{"Torvane GamePlay Level : 3", "Torvane+GamePlay+Level+%3a+3"},
                      EscapeCase{"Torvane levelFailed :4", "Torvane+levelFailed+%3a4"},
                      EscapeCase{"Café Racer", "Caf%c3%a9+Racer"}, EscapeCase{"", ""},
                      // Every reserved character, in the rule's order.
                      EscapeCase{"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
                                 "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
                      // Unreserved punctuation passes, unlike form escaping.
                      EscapeCase{"a(b)-c.d~e*f_g", "a(b)-c.d~e*f_g"},
                      EscapeCase{std::string("tab\there\x7f", 9), "tab%09here%7f"}));

}  // namespace
