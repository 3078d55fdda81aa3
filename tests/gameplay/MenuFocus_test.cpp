// Play without a pointer: the focus starts on a screen's main button, arrows move it to the
// button in that direction, Enter presses it, a click hides it; in a running level Enter works
// the zone's button, held for a long press.
#include "gameplay/MenuFocus.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"

namespace {

using platform::Button;

constexpr double kFrame = 1.0 / 60;

class MenuKeys : public ::testing::Test {
 protected:
  MenuKeys() { engine.set_store(&store); }
  ~MenuKeys() override { engine.set_store(nullptr); }
  void Open(const std::string& scene) {
    ASSERT_TRUE(engine.load_scene_now(scene));
    engine.step(kFrame);
  }
  // One frame with `key` pressed on it.
  void Press(const std::string& key) {
    engine.input().keys_down[key] = true;
    engine.input().keys_held[key] = true;
    engine.step(kFrame);
    engine.input().keys_down.erase(key);  // the host clears its edges each frame
    engine.input().keys_held.erase(key);
    engine.step(kFrame);
  }
  Button* Focused() {
    for (Button* b : engine.find_objects_of_type<Button>())
      if (b->focused) return b;
    return nullptr;
  }
  std::string FocusedName() { return Focused() ? Focused()->object()->name() : "<none>"; }

  platform::MemorySettingsStore store;
  platform::Engine engine;
};

TEST_F(MenuKeys, TheFirstKeyShowsTheFocusOnTheMainButtonThenArrowsMoveIt) {
  Open("Main Menu");
  EXPECT_EQ(Focused(), nullptr);  // nothing until a key is used
  Press("down");
  EXPECT_EQ(FocusedName(), "PlayButton");
  Press("down");
  EXPECT_NE(FocusedName(), "PlayButton");
  const std::string below = FocusedName();
  Press("up");
  EXPECT_EQ(FocusedName(), "PlayButton");
  Press("pad dpdown");  // the d-pad moves it the same way
  EXPECT_EQ(FocusedName(), below);
  // A click hides the ring; the next key brings it back where it was.
  engine.input().mouse_down[0] = true;
  engine.step(kFrame);
  engine.input().mouse_down[0] = false;
  EXPECT_EQ(Focused(), nullptr);
}

TEST_F(MenuKeys, EnterPressesTheFocusedButton) {
  Open("Main Menu");
  Press("right");  // shows the focus on Play
  ASSERT_EQ(FocusedName(), "PlayButton");
  Press("return");
  for (int i = 0; i < 600 && engine.active_scene().name == "Main Menu"; ++i) engine.step(kFrame);
  EXPECT_NE(engine.active_scene().name, "Main Menu") << "Play did not take the player on";
}

TEST_F(MenuKeys, TheFocusSkipsWhatCannotBePressedOrIsCovered) {
  Open("Main Menu");
  Press("down");
  // With the settings screen open over the menu, only its own buttons take the focus.
  engine.find_any("SettingsCanvas/SettingsPanel")->set_active(true);
  engine.step(kFrame);
  for (int i = 0; i < 12; ++i) {
    Press(i % 2 ? "down" : "right");
    ASSERT_NE(Focused(), nullptr);
    EXPECT_NE(Focused()->object()->path().find("SettingsPanel"), std::string::npos) << Focused()->object()->path();
  }
}

TEST_F(MenuKeys, AFullScreenAdStartsTheFocusOnItsCloseSoEnterGoesOn) {
  Open("Main Menu");
  Press("down");
  // The in-house full-screen ad, as the ad calls show it over the menu.
  platform::SceneObject* panel = engine.find_any("Big(Clone)/BigCanvas/BigAd/Panel");
  ASSERT_NE(panel, nullptr);
  panel->set_active(true);
  engine.step(kFrame);
  EXPECT_EQ(FocusedName(), "CloseAd");  // the ring shown on the menu moves into the ad over it
  Press("return");
  EXPECT_FALSE(panel->active_in_hierarchy()) << "Enter did not close the ad";
  EXPECT_EQ(engine.active_scene().name, "Main Menu");
}

}  // namespace

namespace {

class LevelKeys : public GameplayTest {
 protected:
  void Key(const std::string& key, bool held) {
    if (held) engine.input().keys_down[key] = true;
    if (held)
      engine.input().keys_held[key] = true;
    else
      engine.input().keys_held.erase(key);
    engine.step(kFrame);
    engine.input().keys_down.erase(key);
  }
};

TEST_F(LevelKeys, EnterWorksTheZonesButtonAndHoldsTheLongPress) {
  Play(3);
  Frames(5);
  // The long-press button up: the key holds it down until let go, as a finger would.
  gm->longInteractbtn->set_active(true);
  auto* hold = gm->longInteractbtn->get_component<platform::PointerEvents>();
  ASSERT_NE(hold, nullptr);
  Key("pad a", true);
  EXPECT_TRUE(hold->is_pressed());
  Frames(10);
  EXPECT_TRUE(hold->is_pressed());
  Key("pad a", false);
  EXPECT_FALSE(hold->is_pressed());
  EXPECT_EQ(engine.find_object_of_type<MenuFocus>(true) != nullptr, true);
}

}  // namespace
