// The player's zone handler: turns trigger contacts with zones into the matching play-screen
// button and a current zone.
#pragma once
#include <vector>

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
  // A zone the player stands in offers its button as soon as it can: after walking out of an
  // overlapping zone (whose exit hid every button), or once a tool is taken or a part put down.
  void update() override;

 private:
  // Shows the button of an action, tools or client zone when the running level allows it now.
  bool offer(platform::SceneObject* zone);

  // The action, tools and client zones whose contacts with the player are open, oldest first;
  // a zone appears once for each collider of the player's body that touches it.
  std::vector<platform::Ref<platform::BoxCollider>> inside_;
};
