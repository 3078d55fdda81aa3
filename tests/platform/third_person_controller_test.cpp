// Character controller: input relative to the view, and a solid workshop to walk into and along.
#include "platform/physics/third_person_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace platform;

namespace {

struct Walker {
  Engine e;
  SceneObject* player;
  SceneObject* camera;
  ThirdPersonController* move;
  explicit Walker(float camera_yaw = 0) {
    player = e.create_object("Player");
    auto* box = player->add_component<BoxCollider>();
    box->center = {0, 0.9f, 0};
    box->size = {0.6f, 1.8f, 0.6f};
    player->add_component<Rigidbody>();
    move = player->add_component<ThirdPersonController>();
    move->walkSpeed = 2;
    // Behind and above the player, looking down at it along its heading.
    camera = e.create_object("Camera");
    camera->add_component<Camera>();
    camera->set_euler_angles({30, camera_yaw, 0});
    camera->set_position(Quat::euler(0, camera_yaw, 0) * Vec3{0, 3, -4});
  }
  SceneObject* solid(const std::string& name, Vec3 at, Vec3 size) {
    SceneObject* s = e.create_object(name);
    s->set_position(at);
    s->add_component<BoxCollider>()->size = size;
    return s;
  }
  void hold(float x, float z, double seconds) {
    e.input().axes["Horizontal"] = x;
    e.input().axes["Vertical"] = z;
    for (double t = 0; t < seconds - 1e-9; t += 0.02) e.step(0.02);
    e.input().axes.clear();
  }
};

// [SECTION] Relative to the view ------------------------------------------------------------------

struct Heading {
  const char* name;
  float camera_yaw;
  float input_x, input_z;
  Vec3 expected;  // unit direction walked
};

class WalksRelativeToTheCamera : public ::testing::TestWithParam<Heading> {};

TEST_P(WalksRelativeToTheCamera, AndFacesWhereItWalks) {
  const Heading& h = GetParam();
  Walker w(h.camera_yaw);
  w.hold(h.input_x, h.input_z, 1);
  Vec3 walked = w.player->position();
  EXPECT_NEAR(walked.x, h.expected.x * 2, 0.05f);
  EXPECT_NEAR(walked.z, h.expected.z * 2, 0.05f);
  Vec3 facing = w.player->forward();
  EXPECT_NEAR(facing.x, h.expected.x, 1e-3f);
  EXPECT_NEAR(facing.z, h.expected.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(ThirdPersonController, WalksRelativeToTheCamera,
                         ::testing::Values(Heading{"ForwardAlongTheWorld", 0, 0, 1, {0, 0, 1}},
                                           Heading{"RightAlongTheWorld", 0, 1, 0, {1, 0, 0}},
                                           Heading{"ForwardWithCameraTurnedRight", 90, 0, 1, {1, 0, 0}},
                                           Heading{"LeftWithCameraTurnedRight", 90, -1, 0, {0, 0, 1}},
                                           Heading{"BackWithCameraTurnedAround", 180, 0, -1, {0, 0, 1}}),
                         [](const ::testing::TestParamInfo<Heading>& i) { return std::string(i.param.name); });

TEST(ThirdPersonController, CameraLookingStraightDownUsesItsUpAsForward) {
  Walker w;
  w.camera->set_euler_angles({90, 90, 0});
  w.hold(0, 1, 1);
  EXPECT_NEAR(w.player->position().x, 2, 0.05f);
}

// The camera swings aside on its own (a post in the way) while the rig stays put, or the player
// turns the rig by hand, half-way through a hold of "forward".
struct Swing {
  const char* name;
  float camera_yaw_after;  // the camera's yaw from the second half on
  float rig_yaw_after;     // the rig's yaw from the second half on
  bool let_go;             // the input is released and pressed again at the swing
  Vec3 second_half;        // the direction walked in the second half
};

class HeldDirection : public ::testing::TestWithParam<Swing> {};

TEST_P(HeldDirection, FollowsTheScreenWhenPressedAndTheRigWhileHeld) {
  const Swing& c = GetParam();
  Walker w;
  SceneObject* rig = w.e.create_object("Rig");
  w.move->cameraTransform = rig;
  w.hold(0, 1, 0.5);  // starts with the screen and the rig both looking along +z
  const Vec3 half = w.player->position();
  w.camera->set_euler_angles({30, c.camera_yaw_after, 0});
  rig->set_euler_angles({0, c.rig_yaw_after, 0});
  if (c.let_go) w.e.step(0.02);
  w.e.input().axes["Vertical"] = 1;
  for (int i = 0; i < 50; ++i) w.e.step(0.02);
  const Vec3 d = (w.player->position() - half).normalized();
  EXPECT_NEAR(d.x, c.second_half.x, 0.05f) << c.name;
  EXPECT_NEAR(d.z, c.second_half.z, 0.05f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ThirdPersonController, HeldDirection,
                         ::testing::Values(Swing{"CameraSwingsWhileHeld", 90, 0, false, {0, 0, 1}},
                                           Swing{"CameraSwungThenPressedAgain", 90, 0, true, {1, 0, 0}},
                                           Swing{"RigTurnedByHandWhileHeld", 90, 90, false, {1, 0, 0}}),
                         [](const ::testing::TestParamInfo<Swing>& i) { return std::string(i.param.name); });
// [SECTION] Solids --------------------------------------------------------------------------------

struct Obstacle {
  const char* name;
  Vec3 at, size;
  float input_x, input_z;
  Vec3 expected;   // where the player's origin ends after 5 s of pushing
  Vec3 tolerance;  // per axis
};

class StopsAtSolids : public ::testing::TestWithParam<Obstacle> {};

TEST_P(StopsAtSolids, WithoutPassingThrough) {
  const Obstacle& o = GetParam();
  Walker w;
  w.solid(o.name, o.at, o.size);
  w.hold(o.input_x, o.input_z, 5);
  Vec3 p = w.player->position();
  EXPECT_NEAR(p.x, o.expected.x, o.tolerance.x) << o.name;
  EXPECT_NEAR(p.y, 0, 1e-4f);
  EXPECT_NEAR(p.z, o.expected.z, o.tolerance.z) << o.name;
}

// The player's box is 0.6 m wide, so its origin stops 0.3 m (and a skin) before a face.
INSTANTIATE_TEST_SUITE_P(
    ThirdPersonController, StopsAtSolids,
    ::testing::Values(
        // A wall 2 m ahead, walked into head on.
        Obstacle{"Wall", {0, 2.5f, 2.2f}, {20, 5, 0.4f}, 0, 1, {0, 0, 1.7f}, {1e-3f, 0, 0.02f}},
        // A parked car across the way.
        Obstacle{"Car", {0, 0.7f, 3.5f}, {4.4f, 1.4f, 1.9f}, 0, 1, {0, 0, 2.25f}, {1e-3f, 0, 0.02f}},
        // Slanting into the wall: stopped in z, still walking along it in x at the sideways share.
        Obstacle{"SlideAlongWall", {0, 2.5f, 1.2f}, {40, 5, 0.4f}, 1, 1, {7.07f, 0, 0.7f}, {0.2f, 0, 0.02f}},
        // A table too low to pass under is still in the way; a beam above the head is not.
        Obstacle{"Table", {0, 0.45f, 1.5f}, {2, 0.9f, 1}, 0, 1, {0, 0, 0.7f}, {1e-3f, 0, 0.02f}},
        Obstacle{"BeamOverhead", {0, 2.5f, 1.5f}, {4, 0.4f, 0.4f}, 0, 1, {0, 0, 10}, {1e-3f, 0, 0.05f}}),
    [](const ::testing::TestParamInfo<Obstacle>& i) { return std::string(i.param.name); });

TEST(ThirdPersonController, WalksOutOfASolidItWasPlacedIn) {
  Walker w;
  w.solid("Crate", {0, 0.5f, 0}, {1, 1, 1});  // the player stands inside it (a teleport)
  w.hold(0, 1, 1);
  EXPECT_NEAR(w.player->position().z, 2, 0.05f) << "never stuck: a solid it is already in does not hold it";
}

}  // namespace

// [SECTION] The run key ---------------------------------------------------------------------------

// The run key works the run button as a finger would: a press while the button cannot be pressed
// is ignored (with no animator to say the mechanic is not running, until the key goes down again;
// the held key running again after a task is a gameplay scenario), and letting go releases only a
// press it made.
TEST(RunKey, PressesTheRunButtonOnlyWhileItCanBePressed) {
  Walker w;
  SceneObject* run = w.e.create_object("RunButton");
  auto* button = run->add_component<Button>();
  auto* events = run->add_component<PointerEvents>();
  w.move->runButton = button;
  int downs = 0, ups = 0;
  events->onPointerDown.add_listener([&] { ++downs; });
  events->onPointerUp.add_listener([&] { ++ups; });
  auto key = [&](bool held) {
    w.e.input().run_held = held;
    w.e.step(1.0 / 60);
  };

  button->interactable = false;
  key(true);
  button->interactable = true;
  key(true);  // still the same press
  EXPECT_EQ(downs, 0);
  key(false);
  EXPECT_EQ(ups, 0);
  key(true);
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(events->is_pressed());
  key(true);
  EXPECT_EQ(downs, 1);
  key(false);
  EXPECT_EQ(ups, 1);
  EXPECT_FALSE(events->is_pressed());
}
