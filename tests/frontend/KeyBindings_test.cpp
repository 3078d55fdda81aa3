// Keyboard bindings: what a stored binding reads as, how binding a key moves it off another
// action, and the controls page taking the next key pressed.
#include "frontend/KeyBindings.h"

#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "frontend/SettingsMenu.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace {

// Writes names straight into the store, going round bind() and its refusals, then reads them back
// through key().
TEST_F(FrontendTest, StoredKeysThatCannotBeBoundFallBackToTheirDefaultsWithOneLine) {
  struct Case {
    const char* action;
    const char* stored;
    const char* read;
  };
  // A usable name is returned, as "i" is for forward; an unusable one gives that action's default,
  // so "up" stored for left reads "a" and "f3" for use reads "return". Some actions come twice,
  // and the later row overwrites the earlier value.
  const std::vector<Case> cases = {
      {"forward", "i", "i"},      {"run", "left ctrl", "left ctrl"},
      {"forward", "escape", "w"}, {"left", "up", "a"},
      {"use", "", "return"},      {"right", "D", "d"},
      {"back", "pad a", "s"},     {"use", "f3", "return"},
      {"run", "space", "space"},
  };
  const auto* forward = KeyBindings::find("forward");
  ASSERT_NE(forward, nullptr);
  for (const Case& c : cases) {
    store().set_string(KeyBindings::find(c.action)->store_key, c.stored);
    EXPECT_EQ(KeyBindings::key(engine, c.action), c.read) << c.action << " = \"" << c.stored << "\"";
  }
  // The loop has already read this same bad value once. Storing and reading it again must add no
  // second line, which is why the count below is exactly one.
  store().set_string(forward->store_key, "escape");
  KeyBindings::key(engine, "forward");
  size_t lines = 0;
  // The searched text holds both the store key and the value, so lines about the other bad rows
  // are not counted.
  for (const auto& line : engine.log().lines())
    if (line.text.find(std::string("options: ") + forward->store_key + " holds \"escape\"") != std::string::npos)
      ++lines;
  EXPECT_EQ(lines, 1u);
}

// "s" is the default for back. Giving it to forward hands back the freed "w", so neither action
// loses its key and the two do not share one.
TEST_F(FrontendTest, BindingAKeyTakenByAnotherActionSwapsTheTwo) {
  ASSERT_TRUE(KeyBindings::bind(engine, "forward", "s"));
  EXPECT_EQ(KeyBindings::key(engine, "forward"), "s");
  EXPECT_EQ(KeyBindings::key(engine, "back"), "w");  // took forward's old key
  const platform::Settings& s = engine.service<platform::Settings>();
  EXPECT_EQ(s.get_string("input.key.forward"), "s");  // applied at once, for the hosts
  EXPECT_EQ(s.get_string("input.key.back"), "w");
  // Keys that are always something else are refused, and nothing moves.
  for (const char* fixed : {"escape", "up", "f11", "pad a", ""}) {
    EXPECT_FALSE(KeyBindings::bind(engine, "run", fixed)) << fixed;
    EXPECT_EQ(KeyBindings::key(engine, "run"), "left shift");
  }
  // Refused because of the action: "jump" has no binding, and fill_in() likewise leaves {jump} as
  // written.
  EXPECT_FALSE(KeyBindings::bind(engine, "jump", "j"));
  KeyBindings::reset(engine);
  EXPECT_EQ(KeyBindings::key(engine, "forward"), "w");
  EXPECT_EQ(s.get_string("input.key.forward"), "w");
}

// Known action names in braces become the display names of their keys: "return" reads Enter, and
// forward and left give "WA" with nothing between. The unknown {jump} and the unclosed brace at
// the end stay as they are.
TEST_F(FrontendTest, WordsNameTheBoundKeys) {
  ASSERT_TRUE(KeyBindings::bind(engine, "run", "right ctrl"));
  EXPECT_EQ(KeyBindings::fill_in(engine, "{forward}{left} hold {run}, {use} {jump} {"),
            "WA hold Right Ctrl, Enter {jump} {");
}

class ControlsPage : public FrontendTest {
 protected:
  // The order matters: the scene has to be loaded before its buttons can be found, and the
  // settings panel opened before its controls button is pressed.
  void SetUp() override {
    Open("Main Menu");
    Click("SettingsCanvas/SettingsButton");
    Click("SettingsCanvas/SettingsPanel/ControlsButton");
  }
  // Hides the fixture's Click() and reports a missing button apart from one that refuses. It runs
  // no frame, so input set next arrives in the first frame after the press.
  void Click(const std::string& path) {
    auto* b = Get<platform::Button>(path);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->click()) << path;
  }
  // Marks the key as down and runs the one frame in which the page can see it.
  void Key(const char* name) {
    engine.input().keys_down[name] = true;
    Frames(1);
  }
  static constexpr const char* kForward = "SettingsCanvas/SettingsPanel/ControlsPage/Key0";
};

// The Enter that pressed the button is in the same frame's input: it must not become the key.
TEST_F(ControlsPage, AKeyButtonTakesTheNextKeyPressedNotThePressThatChoseIt) {
  EXPECT_EQ(TextOf(std::string(kForward) + "/Label"), "Walk forward: W");
  Click(kForward);
  Key("return");
  EXPECT_EQ(TextOf(std::string(kForward) + "/Label"), "Walk forward: press a key");
  Key("up");  // not a key to bind: still waiting
  Key("i");
  EXPECT_EQ(KeyBindings::key(engine, "forward"), "i");
  EXPECT_EQ(TextOf(std::string(kForward) + "/Label"), "Walk forward: I");
  EXPECT_EQ(TextOf("SettingsCanvas/SettingsPanel/ControlsPage/Keys0"), "I A S D or arrow keys");
  Key("k");  // no longer waiting
  EXPECT_EQ(KeyBindings::key(engine, "forward"), "i");
}

TEST_F(ControlsPage, BackWhileWaitingKeepsTheOldKeyAndThePage) {
  Click(kForward);
  // Gets the frame of the press out of the way, so the page is already waiting for a key when back
  // arrives.
  Frames(1);
  engine.input().back_pressed = true;
  Frames(1);
  EXPECT_TRUE(Obj("SettingsCanvas/SettingsPanel/ControlsPage")->active_self());
  EXPECT_EQ(TextOf(std::string(kForward) + "/Label"), "Walk forward: W");
  // "i" is a key the page accepts while waiting, so forward still reading "w" shows that back
  // ended the wait.
  Key("i");
  EXPECT_EQ(KeyBindings::key(engine, "forward"), "w");
}

}  // namespace
