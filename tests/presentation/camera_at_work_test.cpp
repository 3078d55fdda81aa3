// The cameras while the game plays: every level's walkthrough played in-process. The gameplay
// camera keeps the mechanic (outside every solid, not nearer than its least distance, nothing solid
// in between, his feet, middle and head in the frame) whenever it has caught up with him, and at
// every zone he can work at there is such a spot whichever way the view is turned. Every other
// camera (cutaways, cutscene and dialogue shots) stands outside solids, and shows each person it
// frames at all whole and in sight.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/script.h"
#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "presentation/CameraPlacement.h"
#include "presentation/CutawayCamera.h"
#include "presentation/OrbitCamera.h"
#include "presentation/SightLine.h"
#include "torvane_paths.h"

namespace {

using platform::SceneObject;
using platform::Vec3;

std::string walkthrough(int level) {
  return std::string(TORVANE_TEST_DIR) + "/scenarios/walkthrough_level" + std::to_string(level) + ".txt";
}

std::string where(Vec3 p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return text;
}

class CameraAtWork : public ::testing::TestWithParam<int> {
 protected:
  presentation::PlacementRules rules_of(const OrbitCamera& rig) {
    return {rig.m_CameraRadius, rig.m_MinDistance, rig.m_FloorHeight, rig.m_CeilingHeight};
  }

  // What is wrong with the camera's view of the mechanic now, or "".
  std::string check_camera(OrbitCamera& rig, SceneObject& player) {
    const presentation::Subject subject = presentation::subject_of(player);
    const Vec3 eye = rig.m_Cam->position();
    std::string out;
    if (!presentation::keeps(engine, eye, subject, rules_of(rig)))
      out += " the camera at " + where(eye) + " loses him;";
    if (!presentation::frames_whole(engine, *rig.m_Cam->get_component<platform::Camera>(), subject))
      out += " he is not whole in the frame;";
    return out;
  }

  // Whether some spot keeps a mechanic working at `zone` (standing on it, as a task puts him)
  // whatever way the view is turned: the rig's own spot for him there, turned about him in steps.
  std::string check_headings(OrbitCamera& rig, const SceneObject& player, const SceneObject& zone) {
    presentation::Subject subject = presentation::subject_of(player);
    subject.feet = {zone.position().x, player.position().y, zone.position().z};
    const Vec3 centre = subject.middle();
    const Vec3 pivot = subject.feet + rig.object()->rotation() * rig.m_Pivot->local_position();
    const Vec3 own_spot = pivot + rig.m_Pivot->rotation() * Vec3{rig.Side, -rig.Height, -rig.Distance};
    std::string out;
    for (float turn = 0; turn < 360; turn += 45) {
      presentation::Orbit o = presentation::orbit_of(centre, own_spot);
      o.yaw += turn;
      if (!presentation::keeps(engine, presentation::orbit_point(centre, o), subject, rules_of(rig)) &&
          !presentation::best_orbit(engine, subject, o, rules_of(rig)))
        out += " " + std::to_string(static_cast<int>(turn));
    }
    return out.empty() ? out : " nowhere keeps him with the view turned by" + out + " degrees";
  }

  platform::Engine engine;
  app::ScriptRunner runner{engine};
};

bool is_zone(const SceneObject& o) {
  static const std::set<std::string> kinds{"InteractCube", "ToolsCube", "LongInteractable", "ClientCube",
                                           "BrakeWeldDone"};
  const auto* c = o.get_component<platform::BoxCollider>();
  return c && c->isTrigger && c->is_active_and_enabled() && kinds.count(o.name());
}

TEST_P(CameraAtWork, KeepsTheMechanicWholeInViewAtEveryZone) {
  runner.set_output([](const std::string&) {});
  std::set<std::string> zones_checked;
  size_t camera_checks = 0;
  std::string faults;
  int camera_faults = 0;
  runner.set_frame_observer([&] {
    const GameManager* gm = GameManager::instance;
    auto* rig = engine.find_object_of_type<OrbitCamera>();
    if (!gm || !rig || !rig->m_Cam || !rig->m_Pivot || !gm->Player) return;
    SceneObject& player = *gm->Player;
    if (!player.active_in_hierarchy()) return;
    // Every zone open now, in the state the level is in now (a car up on its lift ...).
    for (const auto* c : engine.find_objects_of_type<platform::BoxCollider>()) {
      const SceneObject& zone = *c->object();
      if (!is_zone(zone)) continue;
      const std::string at = zone.path() + " at step " + std::to_string(gm->LevelTaskDone);
      if (zones_checked.insert(at).second)
        if (std::string fault = check_headings(*rig, player, zone); !fault.empty()) faults += at + ":" + fault + "\n";
    }
    // The camera itself on every frame it is on screen and the rig has caught up with him.
    const platform::Camera* shown = platform::Camera::active(engine);
    if (!shown || shown->object() != rig->m_Cam.get()) return;
    if ((rig->object()->position() - player.position()).length() > 0.05f) return;
    ++camera_checks;
    if (std::string fault = check_camera(*rig, player); !fault.empty() && camera_faults++ < 5)
      faults +=
          "at " + std::to_string(engine.time()) + " s, mechanic at " + where(player.position()) + ":" + fault + "\n";
  });
  std::string error;
  ASSERT_TRUE(runner.run_file(walkthrough(GetParam()), error)) << error;
  EXPECT_FALSE(zones_checked.empty());
  EXPECT_GT(camera_checks, 0u);
  EXPECT_EQ(faults, "");
}

// What is wrong with the shot of a camera other than the gameplay rig's, or "": it stands in a solid,
// or a person it shows in part (nearer than 15 m) is cut by the frame's edge (or the letterbox's
// bars), stands nearer than a metre, or is hidden behind a solid.
std::string check_shot(platform::Engine& engine, const platform::Camera& camera) {
  const Vec3 eye = camera.object()->position();
  std::string out;
  if (presentation::is_inside_solid(engine, eye)) out += " stands inside a solid;";
  const SceneObject* bars = engine.find_any("Canvas/CutsceneBars");
  const float visible = bars && bars->active_in_hierarchy() ? 1 - 140.0f / 720 : 1;
  for (const auto* skin : engine.find_objects_of_type<platform::SkinnedMeshRenderer>()) {
    const SceneObject& person = *skin->object();
    if (!skin->enabled() || !person.active_in_hierarchy()) continue;
    const presentation::Subject body = presentation::subject_of(person);
    if ((body.middle() - eye).length() > 15) continue;
    bool partly = false;
    for (int i = 0; i < 3; ++i)
      partly = partly || presentation::projects_into_view(engine, camera, body.point(i), visible);
    for (int corner = 0; corner < 8; ++corner)
      partly = partly || presentation::projects_into_view(
                             engine, camera,
                             body.feet + Vec3{corner & 1 ? body.radius : -body.radius, corner & 2 ? body.height : 0,
                                              corner & 4 ? body.radius : -body.radius},
                             visible);
    if (!partly) continue;
    if ((body.middle() - eye).length() < 1)
      out += " is inside " + person.path() + ";";
    else if (!presentation::frames_whole(engine, camera, body, visible))
      out += " cuts off " + person.path() + ";";
    else if (!presentation::sees_whole(engine, eye, body))
      out += " has a solid in front of " + person.path() + ";";
  }
  return out;
}

// Collects the faults of every shot shown on a frame, once for each camera and fault.
class ShotChecker {
 public:
  explicit ShotChecker(platform::Engine& engine) : engine_(engine) {}
  void frame() {
    const platform::Camera* shown = platform::Camera::active(engine_);
    if (!shown) return;
    const auto* rig = engine_.find_object_of_type<OrbitCamera>();
    if (rig && rig->m_Cam.get() == shown->object()) return;
    const std::string name = shown->object()->path();
    seen.insert(name);
    if (std::string fault = check_shot(engine_, *shown); !fault.empty() && reported_.insert(name + fault).second)
      faults += name + " at " + std::to_string(engine_.time()) + " s:" + fault + "\n";
  }
  std::set<std::string> seen;
  std::string faults;

 private:
  platform::Engine& engine_;
  std::set<std::string> reported_;
};

TEST_P(CameraAtWork, EveryOtherCameraShowsPeopleWholeFromOutsideSolids) {
  runner.set_output([](const std::string&) {});
  ShotChecker shots(engine);
  runner.set_frame_observer([&] { shots.frame(); });
  std::string error;
  ASSERT_TRUE(runner.run_file(walkthrough(GetParam()), error)) << error;
  EXPECT_EQ(shots.faults, "");
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraAtWork, ::testing::Range(0, 10),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// The client levels' opening cutscenes and dialogues played to their ends, for both mechanics:
// every shot of them is shown and none has a fault.
struct Story {
  int level;
  int character;
  const char* cutscene;  // the timelines' objects below "Cutscenes"
  const char* dialogue;
};

class StoryShots : public ::testing::TestWithParam<Story> {};

TEST_P(StoryShots, EveryShotIsShownAndShowsPeopleWholeFromOutsideSolids) {
  const Story story = GetParam();
  platform::Engine engine;
  app::ScriptRunner runner{engine};
  runner.set_output([](const std::string&) {});
  ShotChecker shots(engine);
  runner.set_frame_observer([&] { shots.frame(); });
  const std::string script =
      "set-int SelectedLevel " + std::to_string(story.level) + "\nset-int CurrentCharacter " +
      std::to_string(story.character) +
      "\nload MainGamePlay\nwait 7\nenter-first ClientCube under AfterSceneObjects/AfterScene_Level" +
      std::to_string(story.level + 1) + "\nframes 2\nclick Canvas/PlayScreen/ClientButton\nwait 6\n";
  std::string error;
  ASSERT_TRUE(runner.run_text(script, "story", error)) << error;
  EXPECT_EQ(shots.faults, "");
  for (const char* timeline : {story.cutscene, story.dialogue}) {
    SceneObject* root = engine.find_any(std::string("Cutscenes/") + timeline);
    ASSERT_NE(root, nullptr) << timeline;
    std::vector<SceneObject*> todo{root};
    while (!todo.empty()) {
      SceneObject* o = todo.back();
      todo.pop_back();
      if (o->get_component<platform::Camera>()) {
        EXPECT_TRUE(shots.seen.count(o->path())) << o->path() << " never shown";
      }
      for (size_t i = 0; i < o->child_count(); ++i) todo.push_back(o->child(i));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StoryShots,
    ::testing::Values(Story{0, 0, "FirstCutscene", "Dialouge"}, Story{0, 1, "FirstCutscene", "Dialouge"},
                      Story{1, 0, "SecondCutscene", "Dialouge2"}, Story{2, 1, "ThirdCutscene", "Dialouge3"}),
    [](const auto& info) {
      return "Level" + std::to_string(info.param.level) + "Mechanic" + std::to_string(info.param.character);
    });

}  // namespace
