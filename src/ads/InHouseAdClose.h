// The way out of the in-house full-screen ad: its "CloseAd" button, and the back key (Escape)
// while the ad is up. Closing only hides the ad's panel.
#pragma once
#include "platform/core/behaviour.h"

class InHouseAdClose : public platform::Behaviour {
  TORVANE_TYPE(InHouseAdClose)
 public:
  // The panel to hide; empty means this object's parent.
  platform::Ref<platform::SceneObject> panel;

  void on_enable() override;
  void update() override;
  void Close();

 private:
  // The press that brought the ad up (the back key opening the pause dialog, which asks for an
  // ad) is still down in that frame; only a later press closes it.
  bool armed_ = false;
};
