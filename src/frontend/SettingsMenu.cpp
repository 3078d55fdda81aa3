// The settings screen's buttons; see SettingsMenu.h.
#include "frontend/SettingsMenu.h"

#include "frontend/GameOptions.h"
#include "frontend/KeyBindings.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"

// Turns button presses into changes of the stored options, then redraws the labels from what the
// store now gives back. Volumes go through step, on/off options through flip, and the two cycling
// options wrap round by remainder. Rebinding a key spans several frames: BindKey records the
// action, and update later takes a key for it unless the wait is ended first. The back key undoes
// one layer of the screen per press.
void SettingsMenu::reflect(platform::TypeBuilder<SettingsMenu>& t) {
  using S = SettingsMenu;
  t.field("MusicText", &S::MusicText).field("EffectsText", &S::EffectsText);
  t.field("SpeechVolumeText", &S::SpeechVolumeText).field("SpeechText", &S::SpeechText);
  t.field("SubtitlesText", &S::SubtitlesText).field("SubtitleSizeText", &S::SubtitleSizeText);
  t.field("QualityText", &S::QualityText).field("FullscreenText", &S::FullscreenText);
  t.field("VibrationText", &S::VibrationText);
  t.field("ControlsPage", &S::ControlsPage).field("ResetConfirm", &S::ResetConfirm);
  t.field("KeyTexts", &S::KeyTexts);
  t.op("BindKey", &S::BindKey);
  t.op("Open", &S::Open).op("Close", &S::Close);
  t.op("MusicDown", &S::MusicDown).op("MusicUp", &S::MusicUp);
  t.op("EffectsDown", &S::EffectsDown).op("EffectsUp", &S::EffectsUp);
  t.op("SpeechVolumeDown", &S::SpeechVolumeDown).op("SpeechVolumeUp", &S::SpeechVolumeUp);
  t.op("ToggleSpeech", &S::ToggleSpeech).op("ToggleSubtitles", &S::ToggleSubtitles);
  t.op("NextSubtitleSize", &S::NextSubtitleSize).op("NextQuality", &S::NextQuality);
  t.op("ToggleFullscreen", &S::ToggleFullscreen).op("ToggleVibration", &S::ToggleVibration);
  t.op("ShowControls", &S::ShowControls).op("HideControls", &S::HideControls);
  t.op("AskReset", &S::AskReset).op("ConfirmReset", &S::ConfirmReset).op("CancelReset", &S::CancelReset);
}
TORVANE_REGISTER(SettingsMenu)

namespace {

constexpr int kVolumeStep = 10;

void show(const platform::Ref<platform::SceneObject>& o, bool on) {
  if (o) o->set_active(on);
}

}  // namespace

// Covers activation by a route other than Open, so the labels do not show values from before the
// screen was hidden.
void SettingsMenu::on_enable() {
  refresh();
}

void SettingsMenu::Open() {
  // Both sub-pages are hidden before the screen is activated, so it opens on its main page
  // whatever was showing when it was last left.
  show(ControlsPage, false);
  show(ResetConfirm, false);
  object()->set_active(true);
  refresh();
}

void SettingsMenu::Close() {
  show(ControlsPage, false);
  show(ResetConfirm, false);
  object()->set_active(false);
  engine().store().flush();  // the player may close the game next
}

// Does no clamping of its own: from 100, a press up passes 110 to GameOptions::set. The label then
// shows the value read back, not the sum worked out here.
void SettingsMenu::step(const char* key, int by) {
  GameOptions::set(engine(), key, GameOptions::get(engine(), key) + by);
  refresh();
}

// Any value other than 1 counts as off and becomes 1, the same test refresh uses for its On and
// Off labels.
void SettingsMenu::flip(const char* key) {
  GameOptions::set(engine(), key, GameOptions::get(engine(), key) == 1 ? 0 : 1);
  refresh();
}

void SettingsMenu::MusicDown() {
  step(GameOptions::MusicVolume, -kVolumeStep);
}
void SettingsMenu::MusicUp() {
  step(GameOptions::MusicVolume, kVolumeStep);
}
void SettingsMenu::EffectsDown() {
  step(GameOptions::EffectsVolume, -kVolumeStep);
}
void SettingsMenu::EffectsUp() {
  step(GameOptions::EffectsVolume, kVolumeStep);
}
void SettingsMenu::SpeechVolumeDown() {
  step(GameOptions::SpeechVolume, -kVolumeStep);
}
void SettingsMenu::SpeechVolumeUp() {
  step(GameOptions::SpeechVolume, kVolumeStep);
}
void SettingsMenu::ToggleSpeech() {
  flip(GameOptions::Speech);
}
void SettingsMenu::ToggleSubtitles() {
  flip(GameOptions::Subtitles);
}
void SettingsMenu::ToggleFullscreen() {
  flip(GameOptions::Fullscreen);
}
void SettingsMenu::ToggleVibration() {
  flip(GameOptions::Vibration);
}

// Cycles through 0, 1 and 2: from 2 the sum is 3, and 3 % 3 leads back to 0.
void SettingsMenu::NextSubtitleSize() {
  GameOptions::set(engine(), GameOptions::SubtitleSize,
                   (GameOptions::get(engine(), GameOptions::SubtitleSize) + 1) % 3);
  refresh();
}

void SettingsMenu::NextQuality() {
  // Four settings, 0 to 3, where 0 is "auto": from 3 the sum is 4, and 4 % 4 gives 0.
  const int next = (GameOptions::get(engine(), GameOptions::Quality) + 1) % 4;
  GameOptions::set(engine(), GameOptions::Quality, next);
  // Back to "auto": medium until slow frames step it down.
  if (next == 0) GameOptions::apply_graphics(engine(), 2);
  refresh();
}

void SettingsMenu::ShowControls() {
  show(ControlsPage, true);
}
void SettingsMenu::HideControls() {
  // Ends a pending key wait; otherwise update would bind the next key pressed although the page is
  // no longer visible.
  waiting_for_ = -1;
  show(ControlsPage, false);
}
void SettingsMenu::BindKey(int action) {
  // This range check is what lets update index the action list without one. A rejected number
  // leaves any wait already running as it was.
  if (action < 0 || action >= static_cast<int>(KeyBindings::all().size())) {
    engine().log().error("SettingsMenu: BindKey(" + std::to_string(action) + ") is not an action; check the button");
    return;
  }
  // A second press during a wait simply moves the wait to the new action, since only one is
  // remembered.
  waiting_for_ = action;
  skip_a_frame_ = true;
  refresh();
}

void SettingsMenu::update() {
  if (waiting_for_ < 0) return;
  // This call only drops the flag; the next call to update is the first to look at the keys.
  if (skip_a_frame_) {
    skip_a_frame_ = false;
    return;
  }
  const platform::Input& in = engine().input();
  // If several bindable keys are down together, the first in the container's order is taken, and
  // the return keeps the others from being bound too.
  for (const auto& [key, down] : in.keys_down) {
    if (!down || !KeyBindings::is_bindable(key)) continue;  // arrows, Escape, pad buttons: not keys to bind
    KeyBindings::bind(engine(), KeyBindings::all()[static_cast<size_t>(waiting_for_)].name, key);
    // Cleared before refresh, so the label shows the new key instead of "press a key".
    waiting_for_ = -1;
    refresh();
    return;
  }
}

// Erases nothing yet: ConfirmReset does that, while CancelReset or the back key only hides the
// question.
void SettingsMenu::AskReset() {
  show(ResetConfirm, true);
}
void SettingsMenu::CancelReset() {
  show(ResetConfirm, false);
}

void SettingsMenu::ConfirmReset() {
  GameOptions::reset_progress(engine());
  show(ResetConfirm, false);
}

// Redraws all labels whichever option changed, so callers need not know which text belongs to
// which key. Texts not bound in the scene are skipped.
void SettingsMenu::refresh() {
  platform::Engine& e = engine();
  auto percent = [&](const char* key) { return std::to_string(GameOptions::get(e, key)) + "%"; };
  auto on_off = [&](const char* key) { return std::string(GameOptions::get(e, key) == 1 ? "On" : "Off"); };
  auto put = [](const platform::Ref<platform::Text>& t, const std::string& s) {
    if (t) t->set_text(s);
  };
  put(MusicText, percent(GameOptions::MusicVolume));
  put(EffectsText, percent(GameOptions::EffectsVolume));
  put(SpeechVolumeText, percent(GameOptions::SpeechVolume));
  put(SpeechText, on_off(GameOptions::Speech));
  put(SubtitlesText, on_off(GameOptions::Subtitles));
  put(SubtitleSizeText, GameOptions::subtitle_size_name(GameOptions::get(e, GameOptions::SubtitleSize)));
  put(QualityText, GameOptions::quality_name(GameOptions::get(e, GameOptions::Quality)));
  put(FullscreenText, on_off(GameOptions::Fullscreen));
  put(VibrationText, on_off(GameOptions::Vibration));
  const auto& actions = KeyBindings::all();
  // Stops at the shorter of the two lists, so a page with fewer or more key texts than actions
  // never indexes past either.
  for (size_t i = 0; i < KeyTexts.size() && i < actions.size(); ++i)
    put(KeyTexts[i],
        std::string(actions[i].label) + ": " +
            (static_cast<int>(i) == waiting_for_ ? std::string("press a key")
                                                 : KeyBindings::display_name(KeyBindings::key(e, actions[i].name))));
}

// Takes the innermost layer first. With the controls page open and a key awaited, the first press
// ends the wait, the second hides the page and the third closes the screen.
bool SettingsMenu::back(platform::Engine& engine) {
  for (SettingsMenu* m : engine.find_objects_of_type<SettingsMenu>()) {
    // A screen that is itself active but sits under a hidden parent counts as closed, and the
    // search goes on.
    if (!m->object()->active_in_hierarchy()) continue;
    if (m->ResetConfirm && m->ResetConfirm->active_self())
      m->CancelReset();
    else if (m->waiting_for_ >= 0) {
      m->waiting_for_ = -1;  // the old key stays
      m->refresh();
    } else if (m->ControlsPage && m->ControlsPage->active_self())
      m->HideControls();
    else
      m->Close();
    return true;
  }
  return false;
}
