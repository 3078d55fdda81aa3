// A short line on how to walk, shown on one level (the first) while the mechanic can walk, until
// the player has walked.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/physics/third_person_controller.h"

class ControlsHint : public platform::Behaviour {
  TORVANE_TYPE(ControlsHint)
 public:
  platform::Ref<platform::SceneObject> hint;                // the text shown, switched on and off
  platform::Ref<platform::ThirdPersonController> movement;  // the mechanic's walking
  int level = 0;                                            // the level that shows it

  void start() override;
  void update() override;

 private:
  bool done_ = false;  // walked once: never shown again in this level
};
