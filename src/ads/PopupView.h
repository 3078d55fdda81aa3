// Native popups of a screen: the rate-us request two seconds after it opens, the one-time
// "No Internet!" message, and a yes/no dialog for buttons.
#pragma once
#include "platform/core/behaviour.h"
#include "platform/standins/native_popup.h"

class PopupView : public platform::Behaviour {
  TORVANE_TYPE(PopupView)
 public:
  // True until the offline message has been shown once in this run.
  static bool internet;

  void on_enable() override;
  void on_disable() override;
  void start() override;
  void update() override;

  void OnRatePopUp();
  void OnMessagePopUp();
  void OnDialogPopUp();
  void ShowRNow();
  void OnRateUSPopupComplete(platform::PopupAnswer answer);
  void OnDialogPopupComplete(platform::PopupAnswer answer);
  void OnMessagePopupComplete(platform::PopupAnswer answer);

 private:
  platform::NativePopup::HandlerId rate_handler_ = 0, dialog_handler_ = 0, message_handler_ = 0;
};
