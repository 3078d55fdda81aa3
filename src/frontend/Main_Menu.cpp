// The main menu's buttons: navigation, store actions and free cash.
#include "frontend/Main_Menu.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "frontend/Loading.h"
#include "platform/assets/audio_source.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

namespace {
// Turns the main menu's button presses into scene loads, ad facade calls and changes to the stored
// cash balance. Both scene buttons show the loading panel themselves and then start the shared
// loading sequence, which waits, loads the scene and updates the percentage label. The balance
// lives in the settings store: start seeds it when its key is missing, a free-cash press adds to
// it, and the label is rewritten after each.
constexpr int kStartingCash = 50;
constexpr int kFreeCash = 300;
// Game time between the start of the sequence and the request for the scene; the panel is already
// up by then.
constexpr double kLoadingWaitSeconds = 1.5;
}  // namespace

void Main_Menu::reflect(platform::TypeBuilder<Main_Menu>& t) {
  t.field("loading", &Main_Menu::loading);
  t.field("LoadingText", &Main_Menu::LoadingText);
  t.field("CashText", &Main_Menu::CashText);
  t.field("myAudio", &Main_Menu::myAudio);
  t.field("QuitDialog", &Main_Menu::QuitDialog);
  t.op("PlayAudio", &Main_Menu::PlayAudio);
  t.op("Play", &Main_Menu::Play);
  t.op("Modes", &Main_Menu::Modes);
  t.op("MoreGames", &Main_Menu::MoreGames);
  t.op("RateUs", &Main_Menu::RateUs);
  t.op("FreeCash_Fun", &Main_Menu::FreeCash_Fun);
  t.op("PrivacyPolicy", &Main_Menu::PrivacyPolicy);
  t.op("AskQuit", &Main_Menu::AskQuit);
  t.op("QuitYes", &Main_Menu::QuitYes);
  t.op("QuitNo", &Main_Menu::QuitNo);
}
TORVANE_REGISTER(Main_Menu)

void Main_Menu::start() {
  platform::SettingsStore& store = engine().store();
  // Seeded once per installation: a balance spent down to 0 is a balance, not a fresh install.
  if (!store.has_key(SettingsKeys::CurrentMoney)) store.set_int(SettingsKeys::CurrentMoney, kStartingCash);
  // The balance is on screen from the start, not only after a free-cash press.
  if (CashText) CashText->set_text(std::to_string(store.get_int(SettingsKeys::CurrentMoney)));
  // Overwrites whatever was bound to the reflected field. An object without an audio source leaves
  // it empty, and PlayAudio then does nothing.
  myAudio = object()->get_component<platform::AudioSource>();
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("Torvane Main_Menu");
}

void Main_Menu::PlayAudio() {
  if (myAudio) myAudio->PlayOneShot(myAudio->clip);
}

void Main_Menu::Play() {
  PlayAudio();
  // Loading leaves show_panel false, so without this line no panel would appear during the wait or
  // the load.
  if (loading) loading->set_active(true);
  start_sequence(Loading("LevelSelection"));
  AddsCalling::Show_Ads();
}

void Main_Menu::Modes() {
  PlayAudio();
  if (loading) loading->set_active(true);
  start_sequence(Loading("ModeSelection"));
}

void Main_Menu::MoreGames() {
  PlayAudio();
  AddsCalling::More_Games();
}

void Main_Menu::RateUs() {
  PlayAudio();
  AddsCalling::Show_Rating();
}

void Main_Menu::FreeCash_Fun() {
  // The reward is paid at the press; the ad facade reports nothing back.
  platform::SettingsStore& store = engine().store();
  // The label takes the balance AddMoney returns, so it does not depend on the text shown before.
  int balance = SettingsKeys::AddMoney(store, kFreeCash);
  if (CashText) CashText->set_text(std::to_string(balance));
  AddsCalling::Show_Rewarded_Ads();
}

void Main_Menu::PrivacyPolicy() {
  std::string url;
  if (engine().store().get_int(SettingsKeys::AmazonAds) == 0)
    url = engine().service<platform::Settings>().get_string("web.privacy_policy_url");
  engine().device().open_url(url);
}

void Main_Menu::AskQuit() {
  if (QuitDialog) QuitDialog->set_active(true);
}

void Main_Menu::QuitYes() {
  PlayAudio();
  engine().device().quit();
}

void Main_Menu::QuitNo() {
  PlayAudio();
  if (QuitDialog) QuitDialog->set_active(false);
}

// Hands the panel over although the callers have already shown it, because LoadingSequence hides
// it again when the scene cannot be loaded.
platform::Sequence Main_Menu::Loading(std::string levelName) {
  LoadingDisplay display;
  display.panel = loading;
  display.text = LoadingText;
  display.wait_seconds = kLoadingWaitSeconds;
  display.end_handle = asynLoading;
  return LoadingSequence(engine(), std::move(levelName), std::move(display));
}
