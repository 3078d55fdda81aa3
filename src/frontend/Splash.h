// The launch screen: shows for ten seconds of game time, then replaces itself with the main menu.
#pragma once
#include "platform/core/behaviour.h"

class Splash : public platform::Behaviour {
  TORVANE_TYPE(Splash)
 public:
  // Loads "Main Menu" at once, without the background-loading display.
  void LoadNext();

  void start() override;
};
