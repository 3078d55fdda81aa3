// The reminder notification: scheduled when the player leaves the game, cancelled on return.
#pragma once
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class TestNotifications : public platform::Behaviour {
  TORVANE_TYPE(TestNotifications)
 public:
  platform::Ref<platform::Text> openText;  // the custom data of the notification that opened the app
  std::vector<std::string> messeges;       // the reminder texts to choose from
  std::string messege;                     // the text picked last
  int index = 0;                           // its index

  void start() override;
  void on_application_focus(bool focused) override;
};
