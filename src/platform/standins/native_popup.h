// Stand-in for the native popup plugin: rate-us, message and yes/no dialogs as modal panels.
//
// Popups stack; the newest one is on top. The desktop shell draws open_popups() as modal panels
// of our own UI; the headless runner answers them with `popup answer "LABEL"` (a button label of
// an open popup, newest first) or `popup close`, and checks them with `popup expect "TITLE"|none`. The plugin itself
// opens the store link on the rate button and the web address on the yes button. No settings.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Engine;

// The answers as the plugin reports them; the values are fixed by the plugin.
enum class PopupAnswer { OK = 0, YES = 1, NO = 2, RATED = 3, REMIND = 4, DECLINED = 5, CLOSED = 6 };
const char* popup_answer_name(PopupAnswer a);

enum class PopupKind { RateUs, Message, Dialog };

struct Popup {
  PopupKind kind = PopupKind::Message;
  std::string title;
  std::string message;
  // Labels with their answers, in drawing order; empty labels are not drawn.
  std::vector<std::pair<std::string, PopupAnswer>> buttons;
  std::string link;  // opened by the plugin on RATED (rate-us) or YES (dialog)
};

class NativePopup {
 public:
  using Handler = std::function<void(PopupAnswer)>;
  using HandlerId = int;

  explicit NativePopup(Engine& engine);

  void show_rate_us(const std::string& title, const std::string& message, const std::string& rate_label,
                    const std::string& remind_label, const std::string& decline_label, const std::string& link);
  void show_message(const std::string& title, const std::string& message, const std::string& ok_label);
  void show_dialog(const std::string& title, const std::string& message, const std::string& yes_label,
                   const std::string& no_label, const std::string& url);

  // Completion events, one per kind of popup. Keep the id to remove the handler again.
  HandlerId add_complete_handler(PopupKind kind, Handler handler);
  void remove_complete_handler(PopupKind kind, HandlerId id);
  size_t handler_count(PopupKind kind) const;

  const std::vector<Popup>& open_popups() const { return open_; }
  bool is_open() const { return !open_.empty(); }
  // Presses the button with this label on the newest open popup that has one; false when none has.
  bool answer(const std::string& label);
  // Dismisses the newest popup without a button (CLOSED); false when none is open.
  bool close();

 private:
  void open(Popup p);
  void complete(size_t index, PopupAnswer answer);

  Engine& engine_;
  std::vector<Popup> open_;
  std::map<PopupKind, std::vector<std::pair<HandlerId, Handler>>> handlers_;
  HandlerId next_id_ = 1;
};

}  // namespace platform
