// Hints and badges speak of the input in the player's hands, and follow him when he picks up
// another: no key names for a finger or the mouse, the pad's buttons for a pad.
#include <gtest/gtest.h>

#include <functional>

#include "frontend/KeyBindings.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "presentation/InputWording.h"

namespace {

using platform::InputKind;

TEST(InputWording, WordsAndBadgeFollowTheLastInputUsed) {
  platform::Engine engine;
  platform::SceneObject* button = engine.create_object("ActionButton");
  platform::SceneObject* badge = engine.create_object("Glyph");
  auto* text = badge->add_component<platform::Text>();
  auto* wording = button->add_component<InputWording>();
  wording->text = text;
  wording->badge = badge;
  wording->keyboard = "{use}";
  wording->gamepad = "A";
  ASSERT_TRUE(KeyBindings::bind(engine, "use", "e"));
  struct Case {
    InputKind kind;
    const char* words;
    bool badge_shown;
  };
  // Round the kinds and back again: each change shows at once.
  const std::vector<Case> cases = {{InputKind::Keyboard, "E", true}, {InputKind::Gamepad, "A", true},
                                   {InputKind::Touch, "", false},    {InputKind::Gamepad, "A", true},
                                   {InputKind::Mouse, "", false},    {InputKind::Keyboard, "E", true}};
  for (const Case& c : cases) {
    engine.input().last_input = c.kind;
    engine.step(1.0 / 60);
    EXPECT_EQ(text->text(), c.words) << static_cast<int>(c.kind);
    EXPECT_EQ(badge->active_self(), c.badge_shown) << static_cast<int>(c.kind);
  }
}

// The words are worked out again only when what they come from changes: a key bound anew, a
// pattern set while the game runs, the store swapped or written behind the game's back.
TEST(InputWording, ARebindAPatternChangeOrAnotherStoreShowsAtOnce) {
  platform::Engine engine;
  platform::MemorySettingsStore first;
  engine.set_store(&first);
  auto* text = engine.create_object("Glyph")->add_component<platform::Text>();
  auto* wording = engine.create_object("Hint")->add_component<InputWording>();
  wording->text = text;
  wording->keyboard = "Hold {run}";
  engine.input().last_input = InputKind::Keyboard;
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* words;
  };
  platform::MemorySettingsStore second;
  second.set_string("OptionsKeyRun", "space");
  const std::vector<Case> cases = {
      {"as bound by default", [] {}, "Hold Left Shift"},
      {"bound anew", [&] { ASSERT_TRUE(KeyBindings::bind(engine, "run", "q")); }, "Hold Q"},
      {"another pattern", [&] { wording->keyboard = "{run} to run"; }, "Q to run"},
      {"written straight into the store", [&] { first.set_string("OptionsKeyRun", "tab"); }, "Tab to run"},
      {"another store", [&] { engine.set_store(&second); }, "Space to run"},
  };
  for (const Case& c : cases) {
    c.change();
    engine.step(1.0 / 60);
    EXPECT_EQ(text->text(), c.words) << c.what;
  }
  engine.set_store(nullptr);
}

// The first level's walking hint, as the scene words it: touch words on a touch screen only.
TEST(InputWording, TheWalkingHintNeverNamesKeysOnATouchScreen) {
  platform::Engine engine;
  ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
  platform::SceneObject* hint = engine.find_any("Canvas/PlayScreen/Hints/WalkHint");
  ASSERT_NE(hint, nullptr);
  for (InputKind kind : {InputKind::Touch, InputKind::Keyboard, InputKind::Gamepad}) {
    engine.input().last_input = kind;
    hint->set_active(false);
    hint->set_active(true);  // as the level shows it (it hides it again while the mechanic cannot walk)
    std::string all;
    for (const char* line : {"Walk", "Run", "Turn"})
      all += hint->find_child(line)->get_component<platform::Text>()->text() + "\n";
    const bool keys = all.find("Shift") != std::string::npos || all.find("W A S D") != std::string::npos;
    const bool pad = all.find("Left stick") != std::string::npos || all.find("Right stick") != std::string::npos;
    const bool touch = all.find("joystick") != std::string::npos || all.find("Drag") != std::string::npos;
    EXPECT_EQ(keys, kind == InputKind::Keyboard) << all;
    EXPECT_EQ(pad, kind == InputKind::Gamepad) << all;
    EXPECT_EQ(touch, kind == InputKind::Touch) << all;
  }
}

}  // namespace
