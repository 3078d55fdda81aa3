// Character selection: shows one mechanic at a time, sells the second for 500 cash, pays free
// cash for a rewarded ad, and stores the chosen mechanic before loading the gameplay scene.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

class CharacterSelection : public platform::Behaviour {
  TORVANE_TYPE(CharacterSelection)
 public:
  static CharacterSelection* instance;
  platform::Ref<platform::Text> LoadingText;
  std::shared_ptr<platform::AsyncLoad> asynLoading;  // declared, never set
  platform::Ref<platform::SceneObject> LoadingImage;
  platform::Ref<platform::Text> cashText;                        // mirrors "CurrentMoney"
  platform::Ref<platform::Text> priceText;                       // price of the mechanic on show
  std::vector<platform::Ref<platform::SceneObject>> Characters;  // 0 first mechanic, 1 second
  int CurrentCharacter = 0;                                      // the mechanic on show
  platform::Ref<platform::SceneObject> SelectButton;
  platform::Ref<platform::SceneObject> PurchaseButton;
  platform::Ref<platform::SceneObject> PurchaseSuccessPanel;
  platform::Ref<platform::SceneObject> PurchaseFailedPanel;

  void ChangeCharacter();
  void Purchase();
  void NEXT();
  void BACK();
  void FreeCash();
  void rate();

  // No wait, no slider; NEXT and BACK show the panel and reset the time scale before starting it.
  platform::Sequence Loading(std::string levelName);

  void start() override;
  void update() override;
  void on_destroy() override;

 private:
  platform::SceneObject* CharacterObject(size_t index) const;
  void ShowCash(int balance);
};
