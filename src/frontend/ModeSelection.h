// The mode screen: chooses the season mode, holds the second-episode unlock, and sets the app's
// sound on or off from the stored volume switch when it opens.
#pragma once
#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

class ModeSelection : public platform::Behaviour {
  TORVANE_TYPE(ModeSelection)
 public:
  static ModeSelection* instance;
  platform::Ref<platform::SceneObject> loading;
  // Carries a button; child 2 is the lock shown until the unlock, child 3 carries the play button.
  platform::Ref<platform::SceneObject> episode2Btn;
  platform::Ref<platform::Slider> loadingSlider;
  platform::Ref<platform::Text> LoadingText;
  std::shared_ptr<platform::AsyncLoad> asynLoading;  // declared, never set

  void LoadSummer();
  void LoadWinter();
  void Back();
  void Rate();
  void UnlockEpisodeTwo();

  // Shows its own panel, waits 1.5 s, then drives the slider as well as the label.
  platform::Sequence Loading(std::string levelName);

  void start() override;
  void on_destroy() override;

 private:
  void ApplyEpisodeTwoUnlock();
};
