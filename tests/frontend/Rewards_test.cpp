// Rewards behind rewarded ads are paid at the press, whatever the ad network can show.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "frontend/SettingsKeys.h"
#include "platform/ad_mediation.h"

namespace {

struct FreeCashCase {
  const char* scene;
  const char* button;
  const char* cash_label;
  int reward;
};

// Every combination of ad availability, including the Amazon flavour that shows no ad at all.
struct AdState {
  const char* name;
  bool interstitial, rewarded;
  int amazon;
};
const AdState kAdStates[] = {
    {"BothAdsLoaded", true, true, 0},
    {"NoAdLoaded", false, false, 0},
    {"OnlyInterstitial", true, false, 0},
    {"AmazonFlavour", true, true, 1},
};

class FreeCash : public FrontendTest,
                 public ::testing::WithParamInterface<std::tuple<FreeCashCase, AdState>> {};

TEST_P(FreeCash, EachPressPaysItsRewardAndShowsTheBalance) {
  const auto& [screen, ads] = GetParam();
  engine.service<platform::AdMediation>().set_interstitial_loaded(ads.interstitial);
  engine.service<platform::AdMediation>().set_rewarded_loaded(ads.rewarded);
  store().set_int(SettingsKeys::AmazonAds, ads.amazon);
  store().set_int(SettingsKeys::CurrentMoney, 120);
  Open(screen.scene);
  for (int press = 1; press <= 2; ++press) {
    Click(std::string("Canvas/") + screen.button);
    engine.service<platform::AdMediation>().close();
    int expected = 120 + press * screen.reward;
    EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), expected);
    EXPECT_EQ(TextOf(std::string("Canvas/") + screen.cash_label), std::to_string(expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rewards, FreeCash,
    ::testing::Combine(::testing::Values(FreeCashCase{"Main Menu", "FreeCashButton", "CashText", 300},
                                         FreeCashCase{"LevelSelection", "FreeCashButton", "CashText", 300},
                                         FreeCashCase{"CharacterSelection", "FreeCashButton", "CashText", 200}),
                       ::testing::ValuesIn(kAdStates)),
    [](const auto& info) {
      std::string n = std::string(std::get<0>(info.param).scene) + "_" + std::get<1>(info.param).name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

}  // namespace
