// Character selection: the shop state of the mechanic on show, the purchase and the choice.
#include "frontend/CharacterSelection.h"

#include <charconv>
#include <optional>

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "frontend/Loading.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Drives a two-character shop screen around CurrentCharacter, the index on show. ChangeCharacter
// flips that index, update turns it and the Character2 key into button states and a price each
// frame, and NEXT stores it before the gameplay scene loads. Money is kept in the settings store
// while cashText holds a copy of it. Purchase reads that copy first, so code here that changes the
// money also calls ShowCash.
CharacterSelection* CharacterSelection::instance = nullptr;

namespace {
constexpr int kSecondCharacterPrice = 500;
constexpr int kFreeCash = 200;
const char* const kPriceUnowned = "500$";
const char* const kPriceOwned = "0$";

// Accepts null, and calls set_active only when the state differs, so update can ask for the same
// state every frame without switching objects again.
void SetShown(platform::SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->set_active(shown);
}

// The label's text as a whole decimal number; nothing when it is not one.
std::optional<int> ParseBalance(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not part of the number, so "500$" parses 500
  // but leaves ptr short of the end and is rejected. Empty text and values too large for an int
  // also give nothing.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}
}  // namespace

void CharacterSelection::reflect(platform::TypeBuilder<CharacterSelection>& t) {
  t.field("LoadingText", &CharacterSelection::LoadingText);
  t.field("LoadingImage", &CharacterSelection::LoadingImage);
  t.field("cashText", &CharacterSelection::cashText);
  t.field("priceText", &CharacterSelection::priceText);
  t.field("Characters", &CharacterSelection::Characters);
  t.field("CurrentCharacter", &CharacterSelection::CurrentCharacter);
  t.field("SelectButton", &CharacterSelection::SelectButton);
  t.field("PurchaseButton", &CharacterSelection::PurchaseButton);
  t.field("PurchaseSuccessPanel", &CharacterSelection::PurchaseSuccessPanel);
  t.field("PurchaseFailedPanel", &CharacterSelection::PurchaseFailedPanel);
  t.op("ChangeCharacter", &CharacterSelection::ChangeCharacter);
  t.op("Purchase", &CharacterSelection::Purchase);
  t.op("NEXT", &CharacterSelection::NEXT);
  t.op("BACK", &CharacterSelection::BACK);
  t.op("FreeCash", &CharacterSelection::FreeCash);
  t.op("rate", &CharacterSelection::rate);
}
TORVANE_REGISTER(CharacterSelection)

platform::SceneObject* CharacterSelection::CharacterObject(size_t index) const {
  // An index past the list gives null, which callers test, so a scene with fewer than two
  // characters does not read out of range.
  return index < Characters.size() ? Characters[index].get() : nullptr;
}

// Writes the label only; the caller has already read or changed the stored balance. The text must
// stay a bare number, because ParseBalance rejects any suffix.
void CharacterSelection::ShowCash(int balance) {
  if (cashText) cashText->set_text(std::to_string(balance));
}

void CharacterSelection::start() {
  instance = this;
  // Always opens on the first mechanic; the stored choice is not read back here.
  CurrentCharacter = 0;
  ShowCash(engine().store().get_int(SettingsKeys::CurrentMoney));
  // A placeholder until update writes the price for index 0.
  if (priceText) priceText->set_text("0");
  if (platform::SceneObject* first = CharacterObject(0)) first->set_active(true);
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("Torvane CharacterSelection");
}

void CharacterSelection::on_destroy() {
  // Cleared only if it still points here, so a newer screen that has already registered itself is
  // kept.
  if (instance == this) instance = nullptr;
}

// Purchase does not touch the buttons: once it has written the Character2 key, the next update
// takes the second branch and brings SelectButton back. An index other than 0 or 1 leaves
// everything as it is.
void CharacterSelection::update() {
  // The shop state follows the mechanic on show: an unowned second mechanic cannot be confirmed.
  if (CurrentCharacter == 1 && !engine().store().has_key(SettingsKeys::Character2)) {
    SetShown(SelectButton, false);
    if (priceText) priceText->set_text(kPriceUnowned);
    SetShown(PurchaseButton, true);
  } else if (CurrentCharacter == 0 || CurrentCharacter == 1) {
    SetShown(SelectButton, true);
    if (priceText) priceText->set_text(kPriceOwned);
    SetShown(PurchaseButton, false);
  }
}

void CharacterSelection::ChangeCharacter() {
  platform::SceneObject* first = CharacterObject(0);
  platform::SceneObject* second = CharacterObject(1);
  // The first object's active state decides the direction, not CurrentCharacter; a missing first
  // object counts as hidden, so the index then goes to 0.
  if (first && first->active_self()) {
    first->set_active(false);
    if (second) second->set_active(true);
    CurrentCharacter = 1;
  } else {
    if (first) first->set_active(true);
    if (second) second->set_active(false);
    CurrentCharacter = 0;
  }
}

void CharacterSelection::Purchase() {
  platform::SettingsStore& store = engine().store();
  // The label mirrors the stored balance on this screen; fall back to the store if it does not parse.
  std::optional<int> shown = cashText ? ParseBalance(cashText->text()) : std::nullopt;
  // A missing label takes this path too, not just one with unreadable text.
  if (!shown) engine().log().error("CharacterSelection: cashText does not hold a number; using the stored balance");
  int balance = shown ? *shown : store.get_int(SettingsKeys::CurrentMoney);
  // Exactly 500 is enough; 499 opens the failure panel and changes nothing in the store.
  if (balance >= kSecondCharacterPrice) {
    store.set_string(SettingsKeys::Character2, SettingsKeys::kPurchased);
    int left = SettingsKeys::AddMoney(store, -kSecondCharacterPrice);
    ShowCash(left);
    SetShown(PurchaseSuccessPanel, true);
  } else {
    SetShown(PurchaseFailedPanel, true);
  }
}

void CharacterSelection::NEXT() {
  if (LoadingImage) LoadingImage->set_active(true);
  // Stored before the load starts, so the choice is already there when the next scene reads it.
  engine().store().set_int(SettingsKeys::CurrentCharacter, CurrentCharacter);
  engine().set_time_scale(1);
  start_sequence(Loading("MainGamePlay"));
  AddsCalling::Show_Ads();
}

// Unlike NEXT, leaves the stored choice alone, so a character merely looked at is not selected.
void CharacterSelection::BACK() {
  if (LoadingImage) LoadingImage->set_active(true);
  engine().set_time_scale(1);
  start_sequence(Loading("LevelSelection"));
}

void CharacterSelection::FreeCash() {
  platform::SettingsStore& store = engine().store();
  int balance = SettingsKeys::AddMoney(store, kFreeCash);
  // Keeps the label in step for Purchase: starting from 0, three calls show 600, which covers the
  // price of 500.
  ShowCash(balance);
  AddsCalling::Show_Rewarded_Ads();
}

void CharacterSelection::rate() {
  AddsCalling::Show_Rating();
}

// Not a stepwise sequence itself: it bundles this screen's widgets and hands back the one
// LoadingSequence makes. The name is taken by value and moved on, so the sequence does not depend
// on the caller's string.
platform::Sequence CharacterSelection::Loading(std::string levelName) {
  LoadingDisplay display;
  display.panel = LoadingImage;
  display.text = LoadingText;
  display.end_handle = asynLoading;
  return LoadingSequence(engine(), std::move(levelName), std::move(display));
}
