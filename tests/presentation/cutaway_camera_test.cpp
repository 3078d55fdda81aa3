// The cutaway camera after what it frames changes: it ends on the spot a camera framing the
// shot afresh would take, whatever it remembered from the frames before.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "presentation/CameraPlacement.h"
#include "presentation/CutawayCamera.h"

namespace {

using platform::SceneObject;
using platform::Vec3;

class CutawayCameraShot : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.input().screen_width = 1280;
    engine.input().screen_height = 720;
    person = engine.create_object("Person");
    auto* body = person->add_component<platform::BoxCollider>();
    body->center = {0, 0.9f, 0};
    body->size = {0.5f, 1.8f, 0.5f};
    body->changed();
    shot = Cutaway();
  }

  // A cutaway placed on the person's -z side, looking at him.
  SceneObject* Cutaway() {
    SceneObject* o = engine.create_object("Cutaway");
    o->set_position({0, 2, -5});
    o->set_rotation(platform::Quat::look_rotation(Vec3{0, 1, 0} - Vec3{0, 2, -5}));
    o->add_component<platform::Camera>();
    o->add_component<CutawayCamera>()->People = {person};
    return o;
  }
  SceneObject* Wall(Vec3 at, Vec3 size, SceneObject* parent = nullptr) {
    SceneObject* wall = engine.create_object("Wall", parent);
    wall->set_position(at);
    auto* box = wall->add_component<platform::BoxCollider>();
    box->size = size;
    box->changed();
    return wall;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.step(1.0 / 60);
  }
  static bool same_bits(const SceneObject& a, const SceneObject& b) {
    const Vec3 pa = a.position(), pb = b.position();
    const platform::Quat ra = a.rotation(), rb = b.rotation();
    return std::memcmp(&pa, &pb, sizeof pa) == 0 && std::memcmp(&ra, &rb, sizeof ra) == 0;
  }

  platform::Engine engine;
  SceneObject* person = nullptr;
  SceneObject* shot = nullptr;
};

TEST_F(CutawayCameraShot, EndsWhereAFreshCameraWouldAfterEveryChange) {
  // The person's own screen stands on the authored side: his own colliders never block the view.
  SceneObject* screen = Wall({0, 1.5f, -1.5f}, {2.5f, 3, 0.2f}, person);
  SceneObject* far_wall = nullptr;
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool moves;  // the shot must leave the spot it had
  };
  const Change changes[] = {
      {"nothing changes", [] {}, false},
      {"the screen is no longer the person's own: it blocks the authored side",
       [&] { screen->set_parent(nullptr, true); }, true},
      {"the screen is switched off and a wall comes onto the side the camera moved to",
       [&] {
         screen->set_active(false);
         const Vec3 side = shot->position() * 0.5f;
         far_wall = Wall({side.x, 1.5f, side.z}, {1.5f, 3, 1.5f});
       },
       true},
      {"that wall moves onto the side the camera moved to next",
       [&] {
         const Vec3 side = shot->position() * 0.5f;
         far_wall->set_position({side.x, 1.5f, side.z});
       },
       true},
  };
  step(3);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const Vec3 before = shot->position();
    c.apply();
    step();
    if (c.moves) {
      EXPECT_GT((shot->position() - before).length(), 0.1f);
    }
    const presentation::Subject body = presentation::subject_of(*person);
    EXPECT_TRUE(presentation::sees_whole(engine, shot->position(), body));
    // A camera put there now frames the shot from nothing remembered.
    SceneObject* fresh = Cutaway();
    step();
    EXPECT_TRUE(same_bits(*shot, *fresh));
    engine.destroy(fresh);
    step(3);  // settled again: the next change meets a camera that remembers its last frame
  }
}

}  // namespace
