// Words that follow the controls in the player's hands: a hint or a button's badge reads one text
// for a touch screen, one for the mouse, one for the keyboard and one for a gamepad, and changes
// as soon as the player picks up another (the host reports the last one used). An empty text
// switches the badge off, so a finger or the mouse sees no key names at all.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/input.h"
#include "platform/ui/ui.h"

class InputWording : public platform::Behaviour {
  TORVANE_TYPE(InputWording)
 public:
  platform::Ref<platform::Text> text;          // where the words go
  platform::Ref<platform::SceneObject> badge;  // shown only while the words are not empty (optional)
  std::string touch, mouse, keyboard, gamepad;

  // The words for a kind of input, keys named as the player has bound them: "{forward}",
  // "{back}", "{left}", "{right}", "{run}" and "{use}" stand for the keys of those actions.
  std::string words_for(platform::InputKind kind) const;

  void on_enable() override;
  void update() override;

 private:
  void refresh();
  std::string shown_;
  bool applied_ = false;
  // The words last worked out and what they came from: they stay while the input in use, its
  // pattern and the store (where the bindings are) stay the same.
  struct Worked {
    bool known = false;
    platform::InputKind kind = platform::InputKind::Mouse;
    std::string pattern;
    uint64_t store_generation = 0;
    std::string words;
  } worked_;
};
