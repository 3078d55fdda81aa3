// The back key's one answer (Escape on a desktop, the phone's back gesture): hosts only report the
// press (Input::back_pressed) and this behaviour, kept in every scene, decides what it does. The
// layers are asked top first; the first that applies takes the press and the rest never see it:
//   1. an ad network's full-screen view, or a native popup (answered as closed)
//   2. the in-house full-screen ad
//   3. the settings screen (its open page first)
//   4. a level's exit dialog: answered no
//   5. the pause dialog of a level: resumed
//   6. the win or lose dialog: home to the main menu
//   7. a running level with its pause button on screen: paused
//   8. the main menu: asks whether to quit (and back again closes the question)
//   9. any other screen: its "BackButton" pressed
// A dialog or button keeps the press from the layers below only while nothing drawn over it would
// take a finger there. A screen that answers back in a way of its own is one more layer in
// BackKey.cpp, above the ones it must not reach through.
#pragma once
#include "platform/core/behaviour.h"

class BackKey : public platform::Behaviour {
  TORVANE_TYPE(BackKey)
 public:
  void update() override;
};
