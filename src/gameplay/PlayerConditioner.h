// The player's zone handler: turns trigger contacts with zones into the matching play-screen
// button and a current zone.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/physics/collider.h"

class PlayerConditioner : public platform::Behaviour {
  TORVANE_TYPE(PlayerConditioner)
 public:
  static PlayerConditioner* instance;
  platform::Ref<platform::SceneObject> COL;  // the zone the player is in; empty after leaving one

  void CarOnPosition();

  void awake() override;
  void start() override;
  void on_destroy() override;
  void on_trigger_enter(platform::BoxCollider& other) override;
  void on_trigger_exit(platform::BoxCollider& other) override;
};
