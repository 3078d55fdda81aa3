// Level selection: opens the level buttons from the stored level keys, unlocks the next level
// for a rewarded ad, previews the chosen level, stores it and moves on to character selection.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/ui/ui.h"

class LevelSelection : public platform::Behaviour {
  TORVANE_TYPE(LevelSelection)
 public:
  static LevelSelection* instance;
  platform::Ref<platform::SceneObject> loading;
  platform::Ref<platform::Text> LoadingText;
  platform::Ref<platform::Text> CashText;
  // Child 0 is the button container; its child i is the button of level i, whose child 1 is
  // that level's unlock overlay.
  platform::Ref<platform::SceneObject> levels;
  std::shared_ptr<platform::AsyncLoad> asynLoading;  // declared, never set
  int SelectedLevel = 0;                             // the level on preview
  platform::Ref<platform::Image> FullImage;
  std::vector<std::shared_ptr<const platform::Sprite>> DescImages;  // by level number

  void PlayLevel(int lvl);
  void SelectThisLevel();
  void UnlockLvlOnWatch(int i);
  void BackButton();
  void FreeCash_Fun();
  void rate();

  // No wait, no slider; the buttons show the panel before starting it.
  platform::Sequence Loading(std::string levelName);

  void start() override;
  void on_destroy() override;

 private:
  // Also shows each button's padlock while it is locked.
  void RefreshButtons();
  // The frame on the button of the level on preview.
  void ShowSelection();
  platform::SceneObject* LevelButton(int level) const;
  void SetOverlay(int level, bool shown);
};
