// The settings screen, opened from the main menu and the pause dialog: volumes, speech,
// subtitles, graphics, full screen, vibration, a page of the controls and a reset of progress
// behind a confirmation. Every change is stored and applied at once (GameOptions).
#pragma once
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
  void AskReset();
  void ConfirmReset();
  void CancelReset();

  // The back key: closes the open page of an open settings screen; false when none is open.
  static bool back(platform::Engine& engine);

  void on_enable() override;

 private:
  void step(const char* key, int by);
  void flip(const char* key);
  void refresh();
};
