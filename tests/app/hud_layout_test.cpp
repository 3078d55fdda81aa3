// The gameplay HUD at the window shapes players use: pause, objective, clock, mini-map, joystick,
// run and task buttons, the long-press slider and the walking hint never cover one another.
#include <gtest/gtest.h>

#include "LayoutCheck.h"
#include "app/shell/render/minimap.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"

namespace {

class HudLayout : public ::testing::TestWithParam<ScreenShape> {
 protected:
  platform::Engine engine;
};

TEST_P(HudLayout, NothingOverlaps) {
  const ScreenShape& shape = GetParam();
  engine.store().set_int("SelectedLevel", 3);
  ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
  std::vector<const platform::SceneObject*> widgets;
  for (const char* name :
       {"PauseButton", "Objective", "Time", "Joystick", "RunButton", "ActionButton", "LongSlider", "Hints/WalkHint"}) {
    const platform::SceneObject* w = engine.find_any(std::string("Canvas/PlayScreen/") + name);
    ASSERT_NE(w, nullptr) << name;
    widgets.push_back(w);
  }
  EXPECT_EQ(layout_faults(widgets, shape), "");

  // The mini-map is drawn by the shell over the canvas, top-left origin.
  const shell::MinimapPlace map = shell::minimap_place(shape.width, shape.height, "top-right");
  const platform::Rect m{map.x - map.radius, shape.height - map.y - map.radius, 2 * map.radius, 2 * map.radius};
  for (const platform::SceneObject* w : widgets) {
    const platform::Rect r = platform::ui_rect(*w, shape.width, shape.height);
    const bool overlap = r.x < m.x + m.w && m.x < r.x + r.w && r.y < m.y + m.h && m.y < r.y + r.h;
    EXPECT_FALSE(overlap) << w->path() << " lies under the mini-map";
  }
  // The other task buttons take the action button's place; only one is ever shown.
  const platform::Rect action = platform::ui_rect(*widgets[5], shape.width, shape.height);
  for (const char* name : {"ToolsButton", "ClientButton", "LongInteractButton"}) {
    const platform::Rect r =
        platform::ui_rect(*engine.find_any(std::string("Canvas/PlayScreen/") + name), shape.width, shape.height);
    EXPECT_TRUE(r.x == action.x && r.y == action.y && r.w == action.w && r.h == action.h) << name;
  }
}

// Spoken lines in the cutscenes stay clear of the skip button.
TEST_P(HudLayout, SubtitlesLeaveTheSkipButtonFree) {
  const ScreenShape& shape = GetParam();
  ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
  const platform::SceneObject* skip = engine.find_any("Canvas/CutsceneBars/SkipButton");
  ASSERT_NE(skip, nullptr);
  int lines = 0;
  for (const char* cutscene : {"Dialouge", "Dialouge2", "Dialouge3"})
    for (const char* line :
         {"SpeechClient/Client_TextSubtitle/Client_Text", "SpeechMechanic/Player_TextSubtitle/Player_Text"}) {
      const platform::SceneObject* text = engine.find_any(std::string("Cutscenes/") + cutscene + "/" + line);
      ASSERT_NE(text, nullptr) << cutscene << "/" << line;
      EXPECT_EQ(layout_faults({text, skip}, shape), "");
      ++lines;
    }
  EXPECT_EQ(lines, 6);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudLayout, ::testing::ValuesIn(kScreenShapes), [](const auto& info) {
  std::string n = info.param.name;
  return n.replace(n.find(':'), 1, "by");
});

}  // namespace
