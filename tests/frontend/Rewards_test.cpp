// Rewards behind rewarded ads are paid at the press, whatever the ad network can show.
#include <gtest/gtest.h>

#include <limits>

#include "FrontendFixture.h"
#include "platform/standins/ad_mediation.h"
#include "shared/SettingsKeys.h"

namespace {

// These tests press the free-cash buttons of three screens and compare the stored balance with the
// label that shows it. The first suite crosses each screen with each ad state, the second starts
// just below the largest int, and the last test calls the shared money helper directly. Ad state
// and balance are set before a screen opens, so its first label can be checked too.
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
// The Amazon entry keeps both ads loaded, so it differs from the first entry by its flag alone.
const AdState kAdStates[] = {
    {"BothAdsLoaded", true, true, 0},
    {"NoAdLoaded", false, false, 0},
    {"OnlyInterstitial", true, false, 0},
    {"AmazonFlavour", true, true, 1},
};

// Combine pairs three screens with four ad states, which gives twelve tests.
class FreeCash : public FrontendTest, public ::testing::WithParamInterface<std::tuple<FreeCashCase, AdState>> {};

TEST_P(FreeCash, TheBalanceShowsFromTheStartAndEachPressPaysItsReward) {
  const auto& [screen, ads] = GetParam();
  engine.service<platform::AdMediation>().set_interstitial_loaded(ads.interstitial);
  engine.service<platform::AdMediation>().set_rewarded_loaded(ads.rewarded);
  store().set_int(SettingsKeys::AmazonAds, ads.amazon);
  // 120 differs from the 50 that the main menu seeds, so a label showing the seed would fail.
  store().set_int(SettingsKeys::CurrentMoney, 120);
  Open(screen.scene);
  EXPECT_EQ(TextOf(std::string("Canvas/") + screen.cash_label), "120") << "the balance shows before any press";
  for (int press = 1; press <= 2; ++press) {
    Click(std::string("Canvas/") + screen.button);
    // A shown ad holds the game until it is closed, so it is closed before the next press.
    engine.service<platform::AdMediation>().close();
    // With a reward of 300 the two presses give 420 and 720; with 200 they give 320 and 520.
    // Paying once only, or twice for one press, fails.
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

// A balance near the top of the 32-bit range stops there: wrapping would make the player broke.
class FreeCashAtTheTop : public FrontendTest, public ::testing::WithParamInterface<FreeCashCase> {};

TEST_P(FreeCashAtTheTop, BalanceSaturatesInsteadOfWrapping) {
  constexpr int kTop = std::numeric_limits<int>::max();
  // The room left is 50, less than the smallest reward of 200, so every screen must hit the limit.
  store().set_int(SettingsKeys::CurrentMoney, kTop - 50);
  Open(GetParam().scene);
  Click(std::string("Canvas/") + GetParam().button);
  engine.service<platform::AdMediation>().close();
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), kTop);
  EXPECT_EQ(TextOf(std::string("Canvas/") + GetParam().cash_label), std::to_string(kTop));
}

INSTANTIATE_TEST_SUITE_P(Rewards, FreeCashAtTheTop,
                         ::testing::Values(FreeCashCase{"Main Menu", "FreeCashButton", "CashText", 300},
                                           FreeCashCase{"LevelSelection", "FreeCashButton", "CashText", 300},
                                           FreeCashCase{"CharacterSelection", "FreeCashButton", "CashText", 200}),
                         [](const auto& info) {
                           // The scene alone is enough for a unique name here, since each scene
                           // appears once.
                           std::string n = info.param.scene;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(Money, AddMoneyStopsAtBothEndsOfTheRange) {
  platform::MemorySettingsStore store;
  // One below the top plus 100 must stop at the top.
  store.set_int(SettingsKeys::CurrentMoney, std::numeric_limits<int>::max() - 1);
  EXPECT_EQ(SettingsKeys::AddMoney(store, 100), std::numeric_limits<int>::max());
  // The lower limit is the smallest int, not zero, so the helper itself lets a balance go
  // negative.
  store.set_int(SettingsKeys::CurrentMoney, std::numeric_limits<int>::min() + 1);
  EXPECT_EQ(SettingsKeys::AddMoney(store, -500), std::numeric_limits<int>::min());
  // The helper must store the limited value as well as return it.
  EXPECT_EQ(store.get_int(SettingsKeys::CurrentMoney), std::numeric_limits<int>::min());
}

}  // namespace
