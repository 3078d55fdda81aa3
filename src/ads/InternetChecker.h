// Shows the offline panel exactly while the device has no network connection.
#pragma once
#include "platform/core/behaviour.h"

class InternetChecker : public platform::Behaviour {
  TORVANE_TYPE(InternetChecker)
 public:
  platform::Ref<platform::SceneObject> internetCheckerPanel;

  void update() override;
  void ExitGame();
};
