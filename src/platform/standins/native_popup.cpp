// Native popup stand-in: a stack of modal popups answered by the shell or a scenario script.
#include "platform/standins/native_popup.h"

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/services/device.h"

namespace platform {
namespace {

// Keeps open popups in a list, oldest first, and reports how each one was answered. The show
// methods pair button labels with answers and pass the popup to open(), which records and stores
// it and returns without waiting. answer() and close() each pick a popup and go through
// complete(), which removes it, opens its link if the answer calls for that, and runs the
// handlers. Handlers are registered per kind, not per popup, so they receive the answer but not
// which popup gave it.
const char* kind_name(PopupKind k) {
  switch (k) {
    case PopupKind::RateUs:
      return "rate us";
    case PopupKind::Message:
      return "message";
    case PopupKind::Dialog:
      return "dialog";
  }
  return "?";
}

}  // namespace

const char* popup_answer_name(PopupAnswer a) {
  switch (a) {
    case PopupAnswer::OK:
      return "OK";
    case PopupAnswer::YES:
      return "YES";
    case PopupAnswer::NO:
      return "NO";
    case PopupAnswer::RATED:
      return "RATED";
    case PopupAnswer::REMIND:
      return "REMIND";
    case PopupAnswer::DECLINED:
      return "DECLINED";
    case PopupAnswer::CLOSED:
      return "CLOSED";
  }
  return "?";
}

NativePopup::NativePopup(Engine& engine) : engine_(engine) {}

void NativePopup::show_rate_us(const std::string& title, const std::string& message, const std::string& rate_label,
                               const std::string& remind_label, const std::string& decline_label,
                               const std::string& link) {
  open(Popup{
      PopupKind::RateUs,
      title,
      message,
      {{rate_label, PopupAnswer::RATED}, {remind_label, PopupAnswer::REMIND}, {decline_label, PopupAnswer::DECLINED}},
      link});
}

void NativePopup::show_message(const std::string& title, const std::string& message, const std::string& ok_label) {
  open(Popup{PopupKind::Message, title, message, {{ok_label, PopupAnswer::OK}}, ""});
}

void NativePopup::show_dialog(const std::string& title, const std::string& message, const std::string& yes_label,
                              const std::string& no_label, const std::string& url) {
  open(Popup{PopupKind::Dialog, title, message, {{yes_label, PopupAnswer::YES}, {no_label, PopupAnswer::NO}}, url});
}

void NativePopup::open(Popup p) {
  nlohmann::json labels = nlohmann::json::array();
  // Empty labels are recorded too, so the event can list a button that is not drawn.
  for (auto& [label, answer] : p.buttons) labels.push_back(label);
  engine_.events().record(
      "popup shown",
      {{"kind", kind_name(p.kind)}, {"title", p.title}, {"message", p.message}, {"buttons", labels}, {"link", p.link}});
  // Must follow the event, which still reads p before it is moved from.
  open_.push_back(std::move(p));
}

NativePopup::HandlerId NativePopup::add_complete_handler(PopupKind kind, Handler handler) {
  // One counter serves all kinds, so ids do not repeat between them, yet removal still needs the
  // kind the handler was added under.
  HandlerId id = next_id_++;
  handlers_[kind].emplace_back(id, std::move(handler));
  return id;
}

void NativePopup::remove_complete_handler(PopupKind kind, HandlerId id) {
  auto& list = handlers_[kind];
  std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

size_t NativePopup::handler_count(PopupKind kind) const {
  // Looked up with find() because operator[] would insert a missing kind, which a const method
  // cannot do.
  auto it = handlers_.find(kind);
  return it == handlers_.end() ? 0 : it->second.size();
}

bool NativePopup::answer(const std::string& label) {
  if (label.empty()) return false;  // an empty label is a button that is not drawn
  // Tests i and then decrements it, so three popups are visited as 2, 1, 0 and the unsigned index
  // is never used after wrapping. A popup beneath the newest can be answered if no newer one has
  // the label.
  for (size_t i = open_.size(); i-- > 0;)
    for (auto& [l, a] : open_[i].buttons)
      if (l == label) {
        // This erases the popup that l and a refer to, so the loops must end right after it; the
        // answer itself is passed by value.
        complete(i, a);
        return true;
      }
  return false;
}

bool NativePopup::close() {
  if (open_.empty()) return false;
  complete(open_.size() - 1, PopupAnswer::CLOSED);
  return true;
}

void NativePopup::complete(size_t index, PopupAnswer answer) {
  // Taken off the list before any handler runs, so a handler can show another popup or check
  // is_open() without meeting the one just answered.
  Popup p = std::move(open_[index]);
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
  engine_.events().record("popup answered",
                          {{"kind", kind_name(p.kind)}, {"title", p.title}, {"answer", popup_answer_name(answer)}});
  bool opens_link = (p.kind == PopupKind::RateUs && answer == PopupAnswer::RATED) ||
                    (p.kind == PopupKind::Dialog && answer == PopupAnswer::YES);
  if (opens_link && !p.link.empty()) engine_.device().open_url(p.link);
  // A copy: a handler may add or remove handlers of this event.
  auto handlers = handlers_[p.kind];
  // A handler added during this loop first hears the next answer, and one removed during it is
  // still called this time.
  for (auto& [id, h] : handlers) h(answer);
}

namespace {

[[maybe_unused]] const bool registered =
    register_script_command("popup", [](Engine& e, const std::vector<std::string>& args, std::string& error) {
      NativePopup& popups = e.service<NativePopup>();
      if (args.size() == 2 && args[0] == "answer") {
        if (popups.answer(args[1])) return true;
        error = "no open popup has a button \"" + args[1] + "\"";
        return false;
      }
      if (args.size() == 1 && args[0] == "close") {
        if (popups.close()) return true;
        error = "no popup is open";
        return false;
      }
      // `popup expect "TITLE"` checks the newest open popup; `popup expect none` that none is open.
      if (args.size() == 2 && args[0] == "expect") {
        const auto& open = popups.open_popups();
        // With nothing open the title stands as "none", so a single comparison serves both forms
        // of the command.
        std::string top = open.empty() ? "none" : open.back().title;
        if (top == args[1]) return true;
        error = "expected popup \"" + args[1] + "\", open is \"" + top + "\"";
        return false;
      }
      error = "usage: popup answer \"LABEL\", popup close, popup expect \"TITLE\"|none";
      return false;
    });

}  // namespace
}  // namespace platform
