// Screens at the window shapes players use: on the gameplay HUD the pause, objective, clock,
// mini-map, joystick, run and task buttons, the long-press slider and the walking hint never cover
// one another, and the F3 panel opens below the top row; on character selection the mechanic stands clear of the
// controls; the dialogue shots frame their speaker.
#include <gtest/gtest.h>

#include <cmath>

#include "LayoutCheck.h"
#include "app/render/minimap.h"
#include "app/shell/shell.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"

namespace {

// Where a world point lands through `camera` on a w x h screen (pixels, bottom-left origin); z is
// its depth in front of the camera.
platform::Vec3 project(const platform::Camera& camera, platform::Vec3 p, float w, float h) {
  const platform::SceneObject& eye = *camera.object();
  const float tan_y = std::tan(camera.fieldOfView * platform::kDegToRad * 0.5f), tan_x = tan_y * w / h;
  const platform::Vec3 v = p - eye.position();
  const float depth = platform::dot(v, eye.forward());
  return {(platform::dot(v, eye.right()) / (depth * tan_x) + 1) * 0.5f * w,
          (platform::dot(v, eye.up()) / (depth * tan_y) + 1) * 0.5f * h, depth};
}

// The screen rectangle the model of `figure` covers as the active camera sees it, from the eight
// corners of its bounds at rest.
platform::Rect projected_bounds(const platform::Engine& engine, const platform::SceneObject& figure, float w, float h) {
  const platform::Camera* camera = platform::Camera::active(engine);
  auto* model = figure.get_component<platform::SkinnedMeshRenderer>();
  std::string error;
  if (!camera || !model || !model->resolve(error)) return {};
  const platform::Bounds& b = model->bounds();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const platform::Vec3 corner{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
    const platform::Vec3 s = project(*camera, figure.transform_point(corner), w, h);
    x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

class HudLayout : public ::testing::TestWithParam<ScreenShape> {
 protected:
  platform::Engine engine;
};

TEST_P(HudLayout, NothingOverlaps) {
  const ScreenShape& shape = GetParam();
  engine.store().set_int("SelectedLevel", 3);
  ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
  std::vector<const platform::SceneObject*> widgets;
  for (const char* name : {"PauseButton", "Objective", "Time", "Joystick", "RunButton", "ActionButton", "LongSlider",
                           "Hints/WalkHint", "PauseButton/Glyph", "RunButton/Glyph", "ActionButton/Glyph"}) {
    const platform::SceneObject* w = engine.find_any(std::string("Canvas/PlayScreen/") + name);
    ASSERT_NE(w, nullptr) << name;
    widgets.push_back(w);
  }
  EXPECT_EQ(layout_faults(widgets, shape), "");

  // The mini-map is drawn by the shell over the canvas, top-left origin.
  const render::MinimapPlace map = render::minimap_place(shape.width, shape.height, "top-right");
  const platform::Rect m{map.x - map.radius, shape.height - map.y - map.radius, 2 * map.radius, 2 * map.radius};
  for (const platform::SceneObject* w : widgets) {
    const platform::Rect r = platform::ui_rect(*w, shape.width, shape.height);
    const bool overlap = r.x < m.x + m.w && m.x < r.x + r.w && r.y < m.y + m.h && m.y < r.y + r.h;
    EXPECT_FALSE(overlap) << w->path() << " lies under the mini-map";
  }
  // The F3 statistics panel opens below the top row (pause, objective, clock), bottom-left origin.
  const float stats_top = shape.height - shell::stats_overlay_top(shape.height);
  for (const platform::SceneObject* w : {widgets[0], widgets[1], widgets[2]})
    EXPECT_GE(platform::ui_rect(*w, shape.width, shape.height).y, stats_top) << w->path() << " lies under the F3 panel";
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
      EXPECT_EQ(layout_faults({text, skip->find_child("Glyph")}, shape), "");
      ++lines;
    }
  EXPECT_EQ(lines, 6);
}

// While each line is spoken the view is a shot of its speaker from the chest up: the face in the
// upper half of the picture, the chest on it, and the head whole below the top.
TEST_P(HudLayout, DialogueShotsFrameTheSpeakerFromTheChestUp) {
  const ScreenShape& shape = GetParam();
  ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
  const platform::SceneObject* mechanic = engine.find_any("Cutscenes/DialogueActors/Actor_Mechanic1");
  ASSERT_NE(mechanic, nullptr);
  const char* cutscenes[] = {"Dialouge", "Dialouge2", "Dialouge3"};
  for (int level = 0; level < 3; ++level) {
    const std::string dialogue = std::string("Cutscenes/") + cutscenes[level];
    const platform::SceneObject* client =
        engine.find_any("AfterSceneObjects/AfterScene_Level" + std::to_string(level + 1) + "/Client");
    ASSERT_NE(client, nullptr) << level;
    for (auto [line, speaker] : {std::pair{"SpeechClient", client}, std::pair{"SpeechMechanic", mechanic}}) {
      const std::string where = dialogue + "/" + line;
      // What the timeline switches on while the line plays.
      engine.find_any(dialogue)->set_active(true);
      engine.find_any(where)->set_active(true);
      const platform::Camera* camera = platform::Camera::active(engine);
      ASSERT_NE(camera, nullptr);
      ASSERT_NE(camera->object()->parent(), nullptr);
      EXPECT_EQ(camera->object()->parent()->path(), where) << "the view is not the line's shot";
      auto at = [&](float height) {
        return project(*camera, speaker->transform_point({0, height, 0}), shape.width, shape.height);
      };
      const platform::Vec3 face = at(0.75f), crown = at(0.96f), chest = at(0.3f);
      EXPECT_GT(face.z, 0) << where;
      EXPECT_TRUE(face.x > shape.width * 0.25f && face.x < shape.width * 0.75f) << where << ": face at " << face.x;
      EXPECT_TRUE(face.y > shape.height * 0.5f && crown.y < shape.height * 0.9f) << where << ": head at " << face.y;
      EXPECT_TRUE(chest.y > shape.height * 0.1f && chest.y < face.y) << where << ": chest at " << chest.y;
      engine.find_any(where)->set_active(false);
    }
    engine.find_any(dialogue)->set_active(false);
  }
}

std::string shape_name(const ::testing::TestParamInfo<ScreenShape>& info) {
  std::string n = info.param.name;
  return n.replace(n.find(':'), 1, "by");
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudLayout, ::testing::ValuesIn(kScreenShapes), shape_name);

class CharacterSelectionLayout : public ::testing::TestWithParam<ScreenShape> {
 protected:
  platform::Engine engine;
};

// Each mechanic stands whole on the screen, clear of the title, the cash, the price and every
// button, and the controls fit the screen without covering one another.
TEST_P(CharacterSelectionLayout, TheMechanicStandsClearOfTheControls) {
  const ScreenShape& shape = GetParam();
  ASSERT_TRUE(engine.load_scene_now("CharacterSelection"));
  std::vector<const platform::SceneObject*> widgets;
  for (const char* name : {"Title", "CashText", "PriceText", "ChangeButton", "SelectButton", "FreeCashButton",
                           "BackButton", "RateButton"}) {
    const platform::SceneObject* w = engine.find_any(std::string("Canvas/") + name);
    ASSERT_NE(w, nullptr) << name;
    widgets.push_back(w);
  }
  EXPECT_EQ(layout_faults(widgets, shape), "");
  // The purchase button takes the select button's place.
  widgets.push_back(engine.find_any("Canvas/PurchaseButton"));
  ASSERT_NE(widgets.back(), nullptr);

  for (const char* name : {"Characters/Mechanic1", "Characters/Mechanic2"}) {
    const platform::SceneObject* figure = engine.find_any(name);
    ASSERT_NE(figure, nullptr) << name;
    const platform::Rect f = projected_bounds(engine, *figure, shape.width, shape.height);
    ASSERT_GT(f.h, shape.height * 0.3f) << name << " is too small to choose by";
    EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= shape.width && f.y + f.h <= shape.height)
        << name << " leaves the screen";
    for (const platform::SceneObject* w : widgets) {
      const platform::Rect r = platform::ui_rect(*w, shape.width, shape.height);
      const bool overlap = r.x < f.x + f.w && f.x < r.x + r.w && r.y < f.y + f.h && f.y < r.y + r.h;
      EXPECT_FALSE(overlap) << w->path() << " covers " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CharacterSelectionLayout, ::testing::ValuesIn(kScreenShapes), shape_name);

}  // namespace
