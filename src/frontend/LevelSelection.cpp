// Level selection: the button refresh from the level keys, the preview and the choice.
#include "frontend/LevelSelection.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "frontend/Loading.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "shared/SettingsKeys.h"

LevelSelection* LevelSelection::instance = nullptr;

namespace {
constexpr int kFreeCash = 300;
// Optional children of a level button: a frame shown on the level on preview, and a padlock shown
// while the level is locked. A button without them is only its colour and label.
constexpr const char* kSelectedFrame = "Selected";
constexpr const char* kLock = "Lock";

void set_named_child(platform::SceneObject* parent, const char* name, bool active) {
  if (!parent) return;
  if (platform::SceneObject* c = parent->find_child(name)) c->set_active(active);
}
}  // namespace

void LevelSelection::reflect(platform::TypeBuilder<LevelSelection>& t) {
  t.field("loading", &LevelSelection::loading);
  t.field("LoadingText", &LevelSelection::LoadingText);
  t.field("CashText", &LevelSelection::CashText);
  t.field("levels", &LevelSelection::levels);
  t.field("SelectedLevel", &LevelSelection::SelectedLevel);
  t.field("FullImage", &LevelSelection::FullImage);
  t.field("DescImages", &LevelSelection::DescImages);
  t.op("PlayLevel", &LevelSelection::PlayLevel);
  t.op("SelectThisLevel", &LevelSelection::SelectThisLevel);
  t.op("UnlockLvlOnWatch", &LevelSelection::UnlockLvlOnWatch);
  t.op("BackButton", &LevelSelection::BackButton);
  t.op("FreeCash_Fun", &LevelSelection::FreeCash_Fun);
  t.op("rate", &LevelSelection::rate);
}
TORVANE_REGISTER(LevelSelection)

void LevelSelection::start() {
  instance = this;
  RefreshButtons();
  if (!engine().store().has_key(SettingsKeys::LevelKey(1))) SetOverlay(1, true);
  // The balance is on screen from the start, not only after a free-cash press.
  if (CashText) CashText->set_text(std::to_string(engine().store().get_int(SettingsKeys::CurrentMoney)));
  ShowSelection();
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("Torvane LevelSelection");
}

void LevelSelection::on_destroy() {
  if (instance == this) instance = nullptr;
}

platform::SceneObject* LevelSelection::LevelButton(int level) const {
  if (!levels || level < 0) return nullptr;
  platform::SceneObject* container = levels->child(0);
  return container ? container->child(static_cast<size_t>(level)) : nullptr;
}

void LevelSelection::SetOverlay(int level, bool shown) {
  // A level past the last button (the overlay after level 9) has no object: that step is skipped.
  if (platform::SceneObject* button = LevelButton(level))
    if (platform::SceneObject* overlay = button->child(1)) overlay->set_active(shown);
}

void LevelSelection::RefreshButtons() {
  const platform::SettingsStore& store = engine().store();
  // Upwards, so the overlay shown for n + 1 is hidden again when n + 1 is itself open: an unbroken
  // run of open levels leaves exactly one overlay, on the first locked level.
  for (int n = 1; n < SettingsKeys::kLevelCount; ++n) {
    if (!store.has_key(SettingsKeys::LevelKey(n))) continue;
    if (platform::SceneObject* button = LevelButton(n))
      if (auto* b = button->get_component<platform::Button>()) b->interactable = true;
    SetOverlay(n, false);
    SetOverlay(n + 1, true);
  }
  for (int n = 0; n < SettingsKeys::kLevelCount; ++n) {
    platform::SceneObject* button = LevelButton(n);
    const auto* b = button ? button->get_component<platform::Button>() : nullptr;
    set_named_child(button, kLock, b && !b->interactable);
  }
}

void LevelSelection::ShowSelection() {
  for (int n = 0; n < SettingsKeys::kLevelCount; ++n)
    set_named_child(LevelButton(n), kSelectedFrame, n == SelectedLevel);
}

void LevelSelection::PlayLevel(int lvl) {
  if (lvl < 0 || lvl >= SettingsKeys::kLevelCount) {
    engine().log().error("LevelSelection: PlayLevel(" + std::to_string(lvl) +
                         ") is not a level; check the button's binding");
    return;
  }
  SelectedLevel = lvl;
  ShowSelection();
  if (static_cast<size_t>(lvl) < DescImages.size()) {
    if (FullImage) FullImage->sprite = DescImages[static_cast<size_t>(lvl)];
  } else {
    engine().log().error("LevelSelection: no preview picture for level " + std::to_string(lvl) + " in DescImages");
  }
}

void LevelSelection::SelectThisLevel() {
  platform::SettingsStore& store = engine().store();
  store.set_int(SettingsKeys::SelectedLevel, SelectedLevel);
  store.flush();
  if (loading) loading->set_active(true);
  start_sequence(Loading("CharacterSelection"));
}

void LevelSelection::UnlockLvlOnWatch(int i) {
  // Granted at the press, before the ad is asked for, whether or not one is shown.
  engine().store().set_int(SettingsKeys::LevelKey(i), 1);
  AddsCalling::Show_Rewarded_Ads();
  RefreshButtons();
}

void LevelSelection::BackButton() {
  if (loading) loading->set_active(true);
  start_sequence(Loading("Main Menu"));
}

void LevelSelection::FreeCash_Fun() {
  platform::SettingsStore& store = engine().store();
  int balance = SettingsKeys::AddMoney(store, kFreeCash);
  if (CashText) CashText->set_text(std::to_string(balance));
  AddsCalling::Show_Rewarded_Ads();
}

void LevelSelection::rate() {
  AddsCalling::Show_Rating();
}

platform::Sequence LevelSelection::Loading(std::string levelName) {
  LoadingDisplay display;
  display.panel = loading;
  display.text = LoadingText;
  display.end_handle = asynLoading;
  return LoadingSequence(engine(), std::move(levelName), std::move(display));
}
