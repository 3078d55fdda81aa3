// Each screen reports its own name once when it opens, through the analytics sender.
#include <gtest/gtest.h>

#include <vector>

#include "FrontendFixture.h"
#include "analytics/GoogleAnalytics.h"
#include "platform/core/settings.h"
#include "shared/SettingsKeys.h"

namespace {

// The fixture adds the analytics sender to the engine, and each test opens one screen and reads
// the engine's log of started web requests. Names are taken from the request addresses, so no
// server has to answer. The level selection runs twice, with and without all levels stored as
// open, and must report the same single name.
struct ScreenCase {
  const char* scene;
  const char* screen_name;  // as it goes out in the hit: spaces become "+"
  bool every_level_open;
};

class ScreenName : public FrontendTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    // Nothing listens there: the hit is refused, which the sender ignores.
    engine.service<platform::Settings>().set("web.analytics_collector", "http://127.0.0.1:9");
    engine.create_object("GoogleAnalytics")->add_component<GoogleAnalytics>();
  }
  // Requests without a "&cd=" part are skipped, so other traffic does not count as a screen
  // report.
  std::vector<std::string> ScreenHits() {
    std::vector<std::string> names;
    for (const auto& e : engine.events().of_kind("web request started")) {
      std::string url = e.fields.value("url", "");
      auto at = url.find("&cd=");
      if (at == std::string::npos) continue;
      auto end = url.find('&', at + 4);
      // The name starts four characters after the match and ends before the next "&", or at the
      // end of the address: "&cd=Mod+Selection&" gives "Mod+Selection".
      names.push_back(url.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4));
    }
    return names;
  }
};

TEST_P(ScreenName, IsReportedOnceWhenTheScreenOpens) {
  if (GetParam().every_level_open)
    for (int n = 1; n <= SettingsKeys::kLevelCount; ++n) store().set_int(SettingsKeys::LevelKey(n), 1);
  Open(GetParam().scene);
  // Further frames give a repeated report time to show up as a second entry, which the whole-list
  // comparison rejects.
  Frames(2);
  EXPECT_EQ(ScreenHits(), std::vector<std::string>{GetParam().screen_name});
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenName,
                         ::testing::Values(ScreenCase{"Main Menu", "Torvane+Main_Menu", false},
                                           ScreenCase{"ModeSelection", "Mod+Selection", false},
                                           ScreenCase{"LevelSelection", "Torvane+LevelSelection", false},
                                           ScreenCase{"LevelSelection", "Torvane+LevelSelection", true},
                                           ScreenCase{"CharacterSelection", "Torvane+CharacterSelection", false}));

}  // namespace
