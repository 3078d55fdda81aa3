// The main menu: the starting cash seeded once per installation, and its store-facing buttons.
#include <gtest/gtest.h>

#include <optional>

#include "FrontendFixture.h"
#include "platform/core/settings.h"
#include "shared/SettingsKeys.h"

namespace {

// Two parameterised suites drive the main menu through the shared fixture and judge it by what it
// leaves in the store and in the engine's event log. The seed suite fixes the stored balance
// before the menu opens, because the opening decides whether to seed. The privacy suite writes its
// flag after the opening and before the press.
struct SeedCase {
  const char* name;
  std::optional<int> stored;  // nothing: fresh install
  int expected;
};

class MainMenuSeed : public FrontendTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(MainMenuSeed, SeedsFiftyOnlyWhenTheKeyIsMissing) {
  // A fresh install leaves the key absent instead of writing zero: absent becomes 50, while a
  // stored 0 stays 0.
  if (GetParam().stored) store().set_int(SettingsKeys::CurrentMoney, *GetParam().stored);
  Open("Main Menu");
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), GetParam().expected);
  // Opening the menu again never resets the balance.
  store().set_int(SettingsKeys::CurrentMoney, GetParam().expected + 7);
  // For the fresh install the balance is now 57, so seeding again would show as 50.
  Open("Main Menu");
  EXPECT_EQ(store().get_int(SettingsKeys::CurrentMoney), GetParam().expected + 7);
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MainMenuSeed,
                         ::testing::Values(SeedCase{"FreshInstall", std::nullopt, 50},
                                           SeedCase{"SpentDownToZero", 0, 0}, SeedCase{"Saved", 730, 730}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrivacyCase {
  int amazon;
  const char* opened;
};

class MainMenuPrivacy : public FrontendTest, public ::testing::WithParamInterface<PrivacyCase> {};

TEST_P(MainMenuPrivacy, OpensThePolicyPageOnlyInTheGooglePlayFlavour) {
  engine.service<platform::Settings>().set("web.privacy_policy_url", "https://policy.example/privacy");
  Open("Main Menu");
  store().set_int(SettingsKeys::AmazonAds, GetParam().amazon);
  Click("Canvas/PrivacyButton");
  std::vector<std::string> urls;
  // An event without a url field is listed as "?" and fails the comparison below.
  for (const auto& e : engine.events().of_kind("url opened")) urls.push_back(e.fields.value("url", "?"));
  // One event is expected for either flag value, and the ASSERT stops the test before urls[0] is
  // read from an empty list.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MainMenuPrivacy,
                         ::testing::Values(PrivacyCase{0, "https://policy.example/privacy"}, PrivacyCase{1, ""}));

}  // namespace
