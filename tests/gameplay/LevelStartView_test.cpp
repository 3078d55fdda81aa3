// Every level opens with the mechanic in the gameplay camera's view: inside the workshop, in the
// frame, and with nothing solid in between, for both mechanics.
#include "GameplayFixture.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/core/camera.h"
#include "presentation/SightLine.h"

namespace {

struct StartCase {
  int level;
  int character;
};

class LevelStartView : public GameplayTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LevelStartView, ShowsTheMechanic) {
  const StartCase& c = GetParam();
  Start(c.level, c.character);
  if (c.level <= 2) FinishCutscene();  // the clients' levels open on their cutscene
  Frames(3);
  platform::Camera* camera = platform::Camera::active(engine);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->object()->path(), "CameraRig/Pivot/Main Camera");

  const platform::Vec3 eye = camera->object()->position();
  const auto* floor = Obj("Workshop/Floor")->get_component<platform::MeshPrimitive>();
  EXPECT_LT(std::fabs(eye.x), floor->size.x / 2) << "the camera stands outside the workshop";
  EXPECT_LT(std::fabs(eye.z), floor->size.z / 2) << "the camera stands outside the workshop";

  const platform::Vec3 body = presentation::bounds_centre(*Player());
  EXPECT_TRUE(presentation::projects_into_view(engine, *camera, body));
  EXPECT_FALSE(presentation::is_inside_solid(engine, eye)) << "the camera is inside a solid";
  EXPECT_FALSE(presentation::first_solid_hit(engine, eye, body, 0, Player())) << "something solid hides the mechanic";
}

std::vector<StartCase> all_starts() {
  std::vector<StartCase> out;
  for (int level = 0; level < 10; ++level)
    for (int character : {0, 1}) out.push_back({level, character});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStartView, ::testing::ValuesIn(all_starts()), [](const auto& info) {
  return "Level" + std::to_string(info.param.level) + "Mechanic" + std::to_string(info.param.character);
});

}  // namespace

// The clients' cutscenes: whatever acts in the shot (the car at the gate, driving in, in its bay,
// the client getting out, the two speakers) is in the frame of the camera the screen shows.
class CutsceneFraming : public GameplayTest, public ::testing::WithParamInterface<int> {
 protected:
  // Checks every acting object below `group` each half second for `seconds`.
  void CheckActors(const std::string& group, double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      platform::Camera* camera = platform::Camera::active(engine);
      ASSERT_NE(camera, nullptr);
      for (platform::SceneObject* actor : Obj(group)->children()) {
        if (!actor->active_self() || actor->get_component<platform::Camera>()) continue;
        if (actor->name().rfind("Speech", 0) == 0) continue;  // speech bubbles sit over the speakers
        const platform::Vec3 p = actor->position();
        EXPECT_TRUE(presentation::projects_into_view(engine, *camera, p))
            << actor->path() << " is out of " << camera->object()->path() << "'s frame at " << t << " s";
        EXPECT_FALSE(presentation::first_solid_hit(engine, camera->object()->position(), p, 0, actor))
            << actor->path() << " is hidden at " << t << " s";
      }
      Seconds(0.5);
    }
  }
};

TEST_P(CutsceneFraming, KeepsTheActorsInTheFrame) {
  const int level = GetParam();
  const char* opening[] = {"Cutscenes/FirstCutscene", "Cutscenes/SecondCutscene", "Cutscenes/ThirdCutscene"};
  Start(level);
  CheckActors(opening[level], 5.5);
  FinishCutscene();
  Enter(gm->AfterSceneObjects[level]->find_child("ClientCube"));
  gm->ClientInteraction();
  Frames(1);
  // The dialogue cuts to whoever speaks, their face in the frame; between lines it shows both.
  const char* dialogues[] = {"Dialouge", "Dialouge2", "Dialouge3"};
  const std::string dialogue = std::string("Cutscenes/") + dialogues[level];
  platform::SceneObject* client = gm->AfterSceneObjects[level]->find_child("Client");
  platform::SceneObject* mechanic = nullptr;
  for (auto& a : gm->actors)
    if (a && a->active_self()) mechanic = a.get();
  ASSERT_TRUE(client && mechanic);
  for (double t = 0; t < 4.5; t += 0.5) {
    platform::Camera* camera = platform::Camera::active(engine);
    ASSERT_NE(camera, nullptr);
    std::vector<platform::SceneObject*> speakers;
    if (Obj(dialogue + "/SpeechClient")->active_self())
      speakers = {client};
    else if (Obj(dialogue + "/SpeechMechanic")->active_self())
      speakers = {mechanic};
    else
      speakers = {client, mechanic};
    for (platform::SceneObject* s : speakers) {
      const platform::Vec3 face = s->position() + platform::Vec3{0, 0.75f, 0};
      EXPECT_TRUE(presentation::projects_into_view(engine, *camera, face))
          << s->path() << " is out of " << camera->object()->path() << "'s frame at " << t << " s";
      EXPECT_FALSE(presentation::first_solid_hit(engine, camera->object()->position(), face, 0, s))
          << s->path() << " is hidden at " << t << " s";
    }
    Seconds(0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(ClientLevels, CutsceneFraming, ::testing::Values(0, 1, 2));
