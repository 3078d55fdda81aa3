// Hints and badges in the words of the input in use; see InputWording.h.
#include "presentation/InputWording.h"

#include "frontend/KeyBindings.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"

void InputWording::reflect(platform::TypeBuilder<InputWording>& t) {
  t.field("text", &InputWording::text)
      .field("badge", &InputWording::badge)
      .field("touch", &InputWording::touch)
      .field("mouse", &InputWording::mouse)
      .field("keyboard", &InputWording::keyboard)
      .field("gamepad", &InputWording::gamepad);
}
TORVANE_REGISTER(InputWording)

std::string InputWording::words_for(platform::InputKind kind) const {
  using platform::InputKind;
  const std::string& pattern = kind == InputKind::Touch      ? touch
                               : kind == InputKind::Mouse    ? mouse
                               : kind == InputKind::Keyboard ? keyboard
                                                             : gamepad;
  return KeyBindings::fill_in(engine(), pattern);
}

void InputWording::on_enable() {
  applied_ = false;
  refresh();
}

void InputWording::update() {
  refresh();
}

void InputWording::refresh() {
  using platform::InputKind;
  const InputKind kind = engine().input().last_input;
  const std::string& pattern = kind == InputKind::Touch      ? touch
                               : kind == InputKind::Mouse    ? mouse
                               : kind == InputKind::Keyboard ? keyboard
                                                             : gamepad;
  const uint64_t generation = engine().store().generation();
  if (!worked_.known || worked_.kind != kind || worked_.store_generation != generation || worked_.pattern != pattern) {
    worked_ = {true, kind, pattern, generation, words_for(kind)};
  }
  const std::string& words = worked_.words;
  if (applied_ && words == shown_) return;
  applied_ = true;
  shown_ = words;
  if (text) text->set_text(words);
  if (badge && badge->active_self() != !words.empty()) badge->set_active(!words.empty());
}
