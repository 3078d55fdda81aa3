// The launch screen: shows for ten seconds of game time, then replaces itself with the main menu.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class Splash : public platform::Behaviour {
  TORVANE_TYPE(Splash)
 public:
  // Optional: a bar that fills over the ten seconds, so the wait shows it is going somewhere.
  platform::Ref<platform::Slider> progress;

  // Loads "Main Menu" at once, without the background-loading display.
  void LoadNext();

  void start() override;
  void update() override;

 private:
  double started_at_ = 0;  // game time of start(), seconds
};
