// The settings screen, opened from the main menu and the pause dialog: volumes, speech,
// subtitles, graphics, full screen, vibration, a page of the controls and a reset of progress
// behind a confirmation. Every change is stored and applied at once (GameOptions).
#pragma once
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

namespace platform {
class Engine;
}

class SettingsMenu : public platform::Behaviour {
  TORVANE_TYPE(SettingsMenu)
 public:
  platform::Ref<platform::Text> MusicText, EffectsText, SpeechVolumeText, SpeechText, SubtitlesText, SubtitleSizeText,
      QualityText, FullscreenText, VibrationText;
  platform::Ref<platform::SceneObject> ControlsPage, ResetConfirm;
  // The controls page's key buttons, one a bindable action in KeyBindings' order: each shows the
  // action and its key, or asks for a key while it waits for one.
  std::vector<platform::Ref<platform::Text>> KeyTexts;

  void Open();
  void Close();
  void MusicDown();
  void MusicUp();
  void EffectsDown();
  void EffectsUp();
  void SpeechVolumeDown();
  void SpeechVolumeUp();
  void ToggleSpeech();
  void ToggleSubtitles();
  void NextSubtitleSize();
  void NextQuality();
  void ToggleFullscreen();
  void ToggleVibration();
  void ShowControls();
  void HideControls();
  // Waits for the next key pressed (from the next frame, so the press that chose the button is
  // not taken) and binds it to the action; the back key stops waiting and keeps the old key.
  void BindKey(int action);
  void AskReset();
  void ConfirmReset();
  void CancelReset();

  // The back key: closes the open page of an open settings screen; false when none is open.
  static bool back(platform::Engine& engine);

  void on_enable() override;
  void update() override;

 private:
  void step(const char* key, int by);
  void flip(const char* key);
  void refresh();
  int waiting_for_ = -1;       // the action whose key is asked for; -1 none
  bool skip_a_frame_ = false;  // the press that started the wait is still in this frame's input
};
