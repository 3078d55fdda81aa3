// The mode screen's buttons and its one-way episode-two unlock.
#include "frontend/ModeSelection.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "frontend/Loading.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

// Stores the chosen season and moves on to the next scene through the shared loading sequence;
// Back uses the same sequence but leaves the stored season alone. The episode-two unlock is a
// stored flag, and one helper turns it into button states, both when the screen starts with the
// flag set and right after the unlock press.
ModeSelection* ModeSelection::instance = nullptr;

namespace {
constexpr double kLoadingWaitSeconds = 1.5;
const char* const kNextScene = "CharacterCustomization";
}  // namespace

void ModeSelection::reflect(platform::TypeBuilder<ModeSelection>& t) {
  t.field("loading", &ModeSelection::loading);
  t.field("episode2Btn", &ModeSelection::episode2Btn);
  t.field("loadingSlider", &ModeSelection::loadingSlider);
  t.field("LoadingText", &ModeSelection::LoadingText);
  t.op("LoadSummer", &ModeSelection::LoadSummer);
  t.op("LoadWinter", &ModeSelection::LoadWinter);
  t.op("Back", &ModeSelection::Back);
  t.op("Rate", &ModeSelection::Rate);
  t.op("UnlockEpisodeTwo", &ModeSelection::UnlockEpisodeTwo);
}
TORVANE_REGISTER(ModeSelection)

void ModeSelection::start() {
  instance = this;
  platform::SettingsStore& store = engine().store();
  // Only an explicit 1 means sound on; a missing key silences the whole app for the rest of the run.
  engine().set_listener_volume(store.get_int(SettingsKeys::Volume_) == 1 ? 1.0f : 0.0f);
  if (store.get_int(SettingsKeys::UnlockEpisodeTwo) == 1) ApplyEpisodeTwoUnlock();
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("Mod Selection");
}

void ModeSelection::on_destroy() {
  // If another ModeSelection has started in the meantime, instance already points to it and must
  // not be cleared by the older one.
  if (instance == this) instance = nullptr;
}

void ModeSelection::LoadSummer() {
  // The mode is stored before the load starts, so it is in place by the time the next scene runs.
  engine().store().set_string(SettingsKeys::Mode, "Summer");
  start_sequence(Loading(kNextScene));
}

void ModeSelection::LoadWinter() {
  engine().store().set_string(SettingsKeys::Mode, "Winter");
  start_sequence(Loading(kNextScene));
}

void ModeSelection::Back() {
  start_sequence(Loading("Main Menu"));
}

void ModeSelection::Rate() {
  AddsCalling::Show_Rating();
}

void ModeSelection::UnlockEpisodeTwo() {
  // Granted at the press, whether or not an ad is shown.
  engine().store().set_int(SettingsKeys::UnlockEpisodeTwo, 1);
  // Opens the button at once; on later visits start does the same from the stored flag.
  ApplyEpisodeTwoUnlock();
  AddsCalling::Show_Rewarded_Ads();
}

// Each step sets a fixed state, so a press after start has already applied the unlock changes
// nothing further.
void ModeSelection::ApplyEpisodeTwoUnlock() {
  if (!episode2Btn) {
    engine().log().error("ModeSelection: episode2Btn is not set; episode two stays locked on screen");
    return;
  }
  if (auto* button = episode2Btn->get_component<platform::Button>()) button->interactable = true;
  // Children are found by position, so reordering them under episode2Btn in the scene would hide
  // or enable the wrong object. A missing child is skipped.
  if (platform::SceneObject* lock = episode2Btn->child(2)) lock->set_active(false);
  if (platform::SceneObject* play = episode2Btn->child(3))
    if (auto* button = play->get_component<platform::Button>()) button->interactable = true;
}

platform::Sequence ModeSelection::Loading(std::string levelName) {
  LoadingDisplay display;
  display.panel = loading;
  // The buttons here do not show the panel themselves, unlike those of the main menu, so the
  // sequence has to do it before its wait.
  display.show_panel = true;
  display.text = LoadingText;
  display.slider = loadingSlider;
  display.wait_seconds = kLoadingWaitSeconds;
  display.end_handle = asynLoading;
  return LoadingSequence(engine(), std::move(levelName), std::move(display));
}
