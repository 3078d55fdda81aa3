// Native popups. The dialog's web page is the setting "popup.dialog_url".
#include "ads/PopupView.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "shared/SettingsKeys.h"

// Opens native popups and logs their answers. While enabled, the behaviour holds one completion
// handler for each of the three popup kinds; start schedules the rating check, and update watches
// the connection. This flag is static, so all PopupViews share it: once one of them has shown the
// offline message, a later loss of connection on another screen shows nothing.
bool PopupView::internet = true;

void PopupView::reflect(platform::TypeBuilder<PopupView>& t) {
  t.op("OnRatePopUp", &PopupView::OnRatePopUp);
  t.op("OnMessagePopUp", &PopupView::OnMessagePopUp);
  t.op("OnDialogPopUp", &PopupView::OnDialogPopUp);
  t.op("ShowRNow", &PopupView::ShowRNow);
}
TORVANE_REGISTER(PopupView)

void PopupView::on_enable() {
  auto& popups = engine().service<platform::NativePopup>();
  // The returned ids are kept because on_disable needs the kind and the id together to remove a
  // handler. Each enable stores new ids over the ones the disable before it has used up.
  rate_handler_ = popups.add_complete_handler(platform::PopupKind::RateUs,
                                              [this](platform::PopupAnswer a) { OnRateUSPopupComplete(a); });
  dialog_handler_ = popups.add_complete_handler(platform::PopupKind::Dialog,
                                                [this](platform::PopupAnswer a) { OnDialogPopupComplete(a); });
  message_handler_ = popups.add_complete_handler(platform::PopupKind::Message,
                                                 [this](platform::PopupAnswer a) { OnMessagePopupComplete(a); });
}

// The handlers point at this behaviour, so they must go before it can.
void PopupView::on_disable() {
  auto& popups = engine().service<platform::NativePopup>();
  popups.remove_complete_handler(platform::PopupKind::RateUs, rate_handler_);
  popups.remove_complete_handler(platform::PopupKind::Dialog, dialog_handler_);
  popups.remove_complete_handler(platform::PopupKind::Message, message_handler_);
}

void PopupView::start() {
  // The string matches the op registered in reflect, so a rename has to change both.
  invoke("ShowRNow", 2.0);
}

void PopupView::update() {
  if (!engine().device().is_reachable() && internet) {
    OnMessagePopUp();
    // Without this, every further offline frame would ask for the message again.
    internet = false;
  }
}

void PopupView::ShowRNow() {
  platform::SettingsStore& store = engine().store();
  // MainMenuIH::banners2 sets POP to 1 when the menu is left, and NutralBuild sets MGRU to 1. So
  // POP 1 with MGRU 0 asks for a rating, while POP 0 or MGRU 1 does not. The keys are read when
  // the delay ends, so a change during those two seconds still counts.
  if (store.get_int(SettingsKeys::POP) == 1 && store.get_int(SettingsKeys::MGRU) == 0) OnRatePopUp();
}

// The POP and MGRU test is in ShowRNow, so a call through this method's own op opens the popup
// whatever the two keys hold.
void PopupView::OnRatePopUp() {
  engine().service<platform::NativePopup>().show_rate_us("Like this game?",
                                                         "Please take a moment to rate it. Thanks for your support!",
                                                         "Rate Now", "Later", "", AddsCalling::StorePageLink());
  // The sender may be absent; the popup has been requested by then, and just the report is left
  // out.
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("RUR");
}

void PopupView::OnMessagePopUp() {
  engine().service<platform::NativePopup>().show_message("No Internet!", "Please connect to internet and try again.",
                                                         "Retry");
}

void PopupView::OnDialogPopUp() {
  engine().service<platform::NativePopup>().show_dialog(
      "Quillmark", "Do you wants to know about Quillmark", "Yes", "No",
      engine().service<platform::Settings>().get_string("popup.dialog_url"));
}

void PopupView::OnRateUSPopupComplete(platform::PopupAnswer answer) {
  switch (answer) {
    case platform::PopupAnswer::RATED:
      engine().log().info("Rate Button pressed");
      break;
    case platform::PopupAnswer::REMIND:
      engine().log().info("Remind Button pressed");
      break;
    case platform::PopupAnswer::DECLINED:
      engine().log().info("Declined Button pressed");
      break;
    default:
      break;
  }
}

void PopupView::OnDialogPopupComplete(platform::PopupAnswer answer) {
  if (answer == platform::PopupAnswer::YES) engine().log().info("Yes button pressed");
  if (answer == platform::PopupAnswer::NO) engine().log().info("No button pressed");
}

void PopupView::OnMessagePopupComplete(platform::PopupAnswer) {
  engine().log().info("Ok button Clicked");
}
