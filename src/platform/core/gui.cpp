// Immediate-mode GUI calls routed to the host's backend, or answered from queued clicks.
#include "platform/core/gui.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace platform {

// Answers the GUI calls of behaviours. Drawing goes to the backend if one is set; a button counts
// as clicked when the backend says so or a queued click carries its label. begin_pass and end_pass
// must enclose the calls, as they reset and publish the label lists.
bool Gui::button(const Rect& r, const std::string& label) {
  buttons_.push_back(label);
  bool clicked = backend_ ? backend_->button(r, label) : false;
  auto it = std::find(queued_.begin(), queued_.end(), label);
  if (it != queued_.end()) {
    // One queued click is used up by one button, so a second button with the same label needs a
    // second click.
    queued_.erase(it);
    clicked_.push_back(label);
    clicked = true;
  }
  if (clicked) {
    if (Engine* e = Engine::current_or_null()) e->events().record("gui click", {{"label", label}});
  }
  return clicked;
}

void Gui::label(const Rect& r, const std::string& text) {
  if (backend_) backend_->label(r, text);
}

void Gui::box(const Rect& r, const std::string& text) {
  if (backend_) backend_->box(r, text);
}

void Gui::begin_pass() {
  buttons_.clear();
  clicked_.clear();
}

void Gui::end_pass() {
  // A copy, so the finished list survives the clearing at the next begin_pass.
  last_buttons_ = buttons_;
}

}  // namespace platform
