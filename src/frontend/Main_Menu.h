// The main menu: seeds the starting cash, leads to level selection and the mode screen, and holds
// the store-facing buttons and the free-cash reward.
#pragma once
#include <memory>
#include <string>

#include "platform/assets/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

class Main_Menu : public platform::Behaviour {
  TORVANE_TYPE(Main_Menu)
 public:
  platform::Ref<platform::SceneObject> loading;
  platform::Ref<platform::Text> LoadingText;
  platform::Ref<platform::Text> CashText;
  std::shared_ptr<platform::AsyncLoad> asynLoading;  // declared, never set: the last loading step waits a frame
  platform::Ref<platform::AudioSource> myAudio;      // taken at start from this object
  platform::Ref<platform::SceneObject> QuitDialog;   // "Quit the game?", asked by the back key

  void PlayAudio();
  void Play();
  // Opens the mode screen, which has a scene of its own; same display as Play, no interstitial.
  void Modes();
  void MoreGames();
  void RateUs();
  void FreeCash_Fun();
  void PrivacyPolicy();
  // The quit prompt: opened by the back key, answered by its two buttons.
  void AskQuit();
  void QuitYes();
  void QuitNo();

  // The background load with this screen's display: 1.5 s wait, percentage label, no slider.
  platform::Sequence Loading(std::string levelName);

  void start() override;
};
