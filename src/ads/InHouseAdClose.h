// The way out of the in-house full-screen ad: its "CloseAd" button (the back key reaches Close
// through BackKey). Closing only hides the ad's panel.
#pragma once
#include "platform/core/behaviour.h"

class InHouseAdClose : public platform::Behaviour {
  TORVANE_TYPE(InHouseAdClose)
 public:
  // The panel to hide; empty means this object's parent.
  platform::Ref<platform::SceneObject> panel;

  void Close();
};
