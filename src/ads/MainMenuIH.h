// The main menu's ad handler: creates the in-house ad objects and the banner holder, and when the
// menu is left, marks the main menu as left once ("POP") and shows the in-house full-screen ad.
#pragma once
#include "platform/core/behaviour.h"

class MainMenuIH : public platform::Behaviour {
  TORVANE_TYPE(MainMenuIH)
 public:
  void start() override;
  void on_disable() override;

  void banners();
  void banners2();
  // What `banners` does, for the behaviours that apply it without a main menu handler.
  static void apply_banners();
};
