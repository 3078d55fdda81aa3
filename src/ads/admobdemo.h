// The ad test scene's switch between its two test panels (drawn only in scene "Test").
#pragma once
#include "platform/core/behaviour.h"

class admobdemo : public platform::Behaviour {
  TORVANE_TYPE(admobdemo)
 public:
  platform::Ref<platform::SceneObject> ShowGameAds;
  platform::Ref<platform::SceneObject> ShowIndieAds;

  void on_gui() override;
};
