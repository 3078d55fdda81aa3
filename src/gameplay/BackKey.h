// The back key's one answer (Escape on a desktop, the phone's back gesture): hosts only report the
// press (Input::back_pressed) and this behaviour, kept in every scene, decides what it does. The
// layers are asked top first; the first that applies takes the press and the rest never see it:
//   1. an ad network's full-screen view, or a native popup (answered as closed)
//   2. the in-house full-screen ad
//   3. the settings screen (its open page first)
//   4. the pause dialog of a level: resumed
//   5. a running level with its pause button on screen: paused
// The pause dialog and button keep the press from the level only while nothing drawn over them
// would take a finger there. A screen that answers back (a menu's quit prompt, a dialog's way
// home) is one more layer in BackKey.cpp, above the ones it must not reach through.
#pragma once
#include "platform/core/behaviour.h"

class BackKey : public platform::Behaviour {
  TORVANE_TYPE(BackKey)
 public:
  void update() override;
};
