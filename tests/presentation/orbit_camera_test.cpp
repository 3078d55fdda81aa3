// The gameplay camera rig built from its template: turning by touch and mouse, pause, tilt
// limits, focus mode and re-targeting the player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/script_commands.h"
#include "platform/physics/collider.h"
#include "platform/services/device.h"
#include "presentation/CameraPlacement.h"
#include "presentation/OrbitCamera.h"
#include "presentation/SightLine.h"

namespace {

using platform::TouchPhase;
using platform::Vec2;
using platform::Vec3;

class OrbitCameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.device().set_platform_name("Android");
    engine.input().screen_width = 1000;
    engine.input().screen_height = 500;
    player = engine.create_object("Player");
    player->set_tag("Player");
    player->set_position({0, 0, 10});
    rig = engine.instantiate("CameraRig");
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
    cam = rig->get_component<OrbitCamera>();
    ASSERT_NE(cam, nullptr);
    step();
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.step(1.0 / 60);
  }
  void touch(float screen_x, Vec2 delta, TouchPhase phase, bool over_ui = false) {
    engine.input().touches = {platform::Touch{0, {screen_x, 250}, delta, phase}};
    engine.input().pointer_over_ui[0] = over_ui;
  }

  platform::Engine engine;
  platform::SceneObject* player = nullptr;
  platform::SceneObject* rig = nullptr;
  OrbitCamera* cam = nullptr;
};

TEST_F(OrbitCameraRig, FindsCameraAndPivotAndTargetsThePlayer) {
  ASSERT_TRUE(cam->m_Cam);
  EXPECT_EQ(cam->m_Cam->name(), "Main Camera");
  EXPECT_EQ(cam->m_Pivot.get(), rig->child(0));
  EXPECT_EQ(cam->m_Target.get(), player);
}

TEST_F(OrbitCameraRig, TurnsOnlyForDragsOnTheRightOutsideControls) {
  struct Case {
    const char* what;
    float screen_x;
    bool over_ui;
    float yaw;
  };
  // A 50 px drag gives x = 5, times m_TurnSpeed 1.5: 7.5 degrees a frame. Input read in one
  // frame turns the view in the next, so two frames give one turn.
  const Case cases[] = {
      {"left part", 100, false, 0},
      {"edge of the left 40 %", 400, false, 0},
      {"just right of the edge", 401, false, 7.5f},
      {"right part", 900, false, 7.5f},
      {"right part over a control", 900, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cam->m_LookAngle = 0;
    cam->x = cam->y = 0;
    touch(c.screen_x, {50, 0}, TouchPhase::Moved, c.over_ui);
    step(2);
    EXPECT_NEAR(cam->m_LookAngle, c.yaw, 1e-4);
    EXPECT_NEAR(platform::delta_angle(0, rig->local_euler_angles().y), c.yaw, 1e-3);
  }
}

TEST_F(OrbitCameraRig, DoesNotTurnWhilePaused) {
  engine.set_time_scale(0);
  touch(900, {50, 20}, TouchPhase::Moved);
  step(30);
  EXPECT_EQ(cam->m_LookAngle, 0);
  EXPECT_EQ(cam->m_TiltAngle, 0);
  engine.set_time_scale(1);
  step(2);
  EXPECT_NEAR(cam->m_LookAngle, 7.5f, 1e-4);
}

TEST_F(OrbitCameraRig, LiftedFingerStopsTheTurnEvenOverAControl) {
  touch(900, {50, 0}, TouchPhase::Moved);
  step(3);
  touch(900, {0, 0}, TouchPhase::Ended, /*over_ui=*/true);
  step();
  engine.input().touches.clear();
  const float yaw = cam->m_LookAngle;
  step(10);
  EXPECT_EQ(cam->x, 0);
  EXPECT_EQ(cam->m_LookAngle, yaw);
}

TEST_F(OrbitCameraRig, ScenarioCommandsDragAndLiftAFinger) {
  auto run = [this](const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), name);
    std::string error;
    EXPECT_TRUE(platform::run_script_command(engine, args, error)) << name << ": " << error;
  };
  run("touch-drag", {"900", "50", "0"});
  step(3);
  EXPECT_NEAR(cam->m_LookAngle, 15, 1e-4);
  run("touch-end", {});
  step(5);
  EXPECT_NEAR(cam->m_LookAngle, 22.5f, 1e-4);
  run("touch-drag", {"900", "50", "0", "ui"});
  step(5);
  EXPECT_NEAR(cam->m_LookAngle, 22.5f, 1e-4);
  std::string error;
  EXPECT_FALSE(platform::run_script_command(engine, {"touch-drag", "900", "fast"}, error));
}

TEST_F(OrbitCameraRig, TiltStaysWithinLimitsWithoutAutoReturn) {
  cam->m_VerticalAutoReturn = false;
  for (float dy : {-80.0f, 80.0f}) {
    touch(900, {0, dy}, TouchPhase::Moved);
    for (int i = 0; i < 20; ++i) {
      step();
      ASSERT_GE(cam->m_TiltAngle, -45);
      ASSERT_LE(cam->m_TiltAngle, 75);
    }
    // Dragging down tilts up to the top limit, dragging up to the bottom one.
    const float limit = dy < 0 ? 75 : -45;
    EXPECT_EQ(cam->m_TiltAngle, limit);
    EXPECT_NEAR(platform::delta_angle(0, cam->m_Pivot->local_euler_angles().x), limit, 1e-2);
  }
}

TEST_F(OrbitCameraRig, MiddleMouseTurnsOnDesktop) {
  engine.device().set_platform_name("Linux");
  rig->set_active(false);
  rig->set_active(true);  // the input kind is fixed when the rig is enabled
  ASSERT_FALSE(cam->Mobile);
  engine.input().axes["Mouse X"] = 2;
  step();
  EXPECT_EQ(cam->m_LookAngle, 0);
  engine.input().mouse_held[2] = true;
  step(3);
  EXPECT_NEAR(cam->m_LookAngle, 6, 1e-4);
}

// The right stick turns the view at a steady rate on a phone and on a desktop alike, and the
// view stops when the stick is let go.
TEST_F(OrbitCameraRig, RightStickTurnsAtASteadyRateAndStopsWhenLetGo) {
  for (const char* platform_name : {"Android", "Linux"}) {
    SCOPED_TRACE(platform_name);
    engine.device().set_platform_name(platform_name);
    rig->set_active(false);
    rig->set_active(true);
    const float start = cam->m_LookAngle;
    engine.input().axes["Look X"] = 0.5f;
    step(60);
    engine.input().axes["Look X"] = 0;
    step(2);  // the rig turns by what it read a frame before
    const float let_go = cam->m_LookAngle;
    EXPECT_NEAR(let_go - start, OrbitCamera::kStickTurnRate * 0.5f, 0.5f);  // half tilt for a second
    step(30);
    EXPECT_NEAR(cam->m_LookAngle, let_go, 1e-4);
    // Up on the stick tilts as a drag upwards does.
    const float tilt = cam->m_TiltAngle;
    engine.input().axes["Look Y"] = 1;
    step(10);
    engine.input().axes["Look Y"] = 0;
    EXPECT_LT(cam->m_TiltAngle, tilt);
  }
}

TEST_F(OrbitCameraRig, RetargetsThePlayerAfterItWasDeactivated) {
  step(60);
  EXPECT_NEAR(platform::distance(rig->position(), player->position()), 0, 0.1);
  player->set_active(false);
  platform::SceneObject* other = engine.create_object("Player2");
  other->set_tag("Player");
  other->set_position({20, 0, 0});
  step(2);
  EXPECT_EQ(cam->m_Target.get(), other);
  step(120);
  EXPECT_NEAR(platform::distance(rig->position(), other->position()), 0, 0.1);
}

TEST_F(OrbitCameraRig, FocusModeLooksAtTheFocusTargetAndTurnsThePlayer) {
  platform::SceneObject* car = engine.create_object("Car");
  car->set_position({30, 0, 10});  // due +x of the player the rig follows
  cam->focus = true;
  cam->focusTarget = car;
  cam->PlayerLock = true;
  cam->xRotationAnglePivot = 10;
  touch(900, {50, 0}, TouchPhase::Moved);  // ignored in focus mode
  step(400);
  const Vec3 forward = rig->forward();
  EXPECT_NEAR(forward.x, 1, 0.02);
  EXPECT_NEAR(cam->m_LookAngle, rig->local_euler_angles().y, 1e-3);
  EXPECT_NEAR(platform::delta_angle(0, rig->child(0)->local_euler_angles().x), 10, 1e-2);
  EXPECT_NEAR(platform::delta_angle(player->euler_angles().y, rig->euler_angles().y), 0, 0.5);
  EXPECT_NEAR(player->euler_angles().x, 0, 1e-3);
}

// [SECTION] Keeping the player in view ---------------------------------------------------------

TEST_F(OrbitCameraRig, RotationsFollowEveryChangeOfTheirAngles) {
  // Each change in turn: the rig, the pivot and the camera take the rotations of the angles they
  // have now, whatever they were given in the frames before.
  const std::function<void()> changes[] = {
      [] {},
      [&] { cam->xRotationAnglePivot = 10; },
      [&] {
        touch(900, {50, 0}, TouchPhase::Moved);
      },  // turning every frame
      [&] {
        touch(900, {0, 30}, TouchPhase::Moved);
      },  // tilting every frame
      [&] {
        touch(900, {0, 0}, TouchPhase::Ended);
      },
      [&] { cam->xRotationAngleCam = 25; },
      [&] {
        cam->m_PivotEulers = {0, 30, 5};
      },
      [&] {
        cam->xRotationAnglePivot = -0.0f;
        cam->xRotationAngleCam = 12;
        cam->m_PivotEulers = {};
      },
  };
  const auto same = [](platform::Quat a, platform::Quat b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  step(5);
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    step(2);
    EXPECT_TRUE(
        same(rig->local_rotation(), platform::Quat::euler(cam->xRotationAnglePivot, cam->m_LookAngle, 0).normalized()));
    EXPECT_TRUE(same(cam->m_Pivot->local_rotation(),
                     platform::Quat::euler(cam->m_TiltAngle, cam->m_PivotEulers.y, cam->m_PivotEulers.z).normalized()));
    const platform::Quat pitch = platform::Quat::euler(cam->xRotationAngleCam, 0, 0),
                         now = cam->m_Cam->local_rotation();
    EXPECT_NEAR(std::fabs(pitch.x * now.x + pitch.y * now.y + pitch.z * now.z + pitch.w * now.w), 1, 1e-6);
  }
}

class OrbitCameraInView : public OrbitCameraRig {
 protected:
  // A solid wall across the line from the pivot to the camera, 4 m behind the player.
  platform::SceneObject* Wall() {
    platform::SceneObject* wall = engine.create_object("Wall");
    wall->set_position({0, 2.5f, 6});
    auto* box = wall->add_component<platform::BoxCollider>();
    box->size = {10, 5, 0.4f};
    box->changed();
    return wall;
  }
  float CameraDistance() { return (cam->m_Cam->position() - cam->m_Pivot->position()).length(); }
  bool SightClear() { return !presentation::first_solid_hit(engine, cam->m_Pivot->position(), cam->m_Cam->position()); }
};

TEST_F(OrbitCameraInView, PullsInInFrontOfAWallAndReturnsSmoothly) {
  step(120);  // the rig has caught up with the player
  const float free_distance = CameraDistance();
  platform::SceneObject* wall = Wall();
  step();
  EXPECT_TRUE(SightClear());
  EXPECT_LT(CameraDistance(), free_distance - 2);
  EXPECT_GT(cam->m_Cam->position().z, 6.2f);  // on the player's side of the wall

  wall->set_active(false);
  step();
  const float one_frame_later = CameraDistance();
  EXPECT_LT(one_frame_later, free_distance - 1);  // no jump back out
  step(120);
  EXPECT_NEAR(CameraDistance(), free_distance, 1e-3);
  EXPECT_NEAR((cam->m_Cam->local_position() - Vec3{0, 1, -6}).length(), 0, 1e-3);  // the rig's own offset
}

TEST_F(OrbitCameraInView, LowestTiltKeepsTheCameraAboveTheFloor) {
  step(120);
  touch(900, {0, 80}, TouchPhase::Moved);  // dragging up: towards the lowest tilt
  for (int i = 0; i < 30; ++i) {
    step();
    ASSERT_GE(cam->m_Cam->position().y, cam->m_FloorHeight + cam->m_CameraRadius - 1e-3);
  }
  EXPECT_EQ(cam->m_TiltAngle, -45);  // the rig's tilt rule is unchanged
}

TEST_F(OrbitCameraInView, NeverComesNearerThanItsLeastDistanceAndKeepsTheWholeBodyInSight) {
  struct Case {
    const char* what;
    Vec3 centre, size;  // a solid box; the player stands at (0, 0, 10), the camera 6 m behind him
  };
  for (const Case& c : {
           Case{"a wall 4 m behind: in along the line", {0, 2.5f, 6}, {10, 5, 0.4f}},
           Case{"a wall 1 m behind: up over it or to a side", {0, 2.5f, 9}, {10, 5, 0.4f}},
           Case{"a post right behind: to a side", {0, 2.5f, 8.8f}, {0.6f, 5, 0.6f}},
           Case{"a car's body behind hides his legs: up", {0, 0.6f, 7.5f}, {2, 1.2f, 1}},
       }) {
    SCOPED_TRACE(c.what);
    step(120);
    platform::SceneObject* block = engine.create_object("Block");
    block->set_position(c.centre);
    auto* box = block->add_component<platform::BoxCollider>();
    box->size = c.size;
    box->changed();
    const presentation::Subject him = presentation::subject_of(*player);
    const presentation::PlacementRules rules{cam->m_CameraRadius, cam->m_MinDistance, cam->m_FloorHeight,
                                             cam->m_CeilingHeight};
    for (int i = 0; i < 30; ++i) {
      step();
      const Vec3 eye = cam->m_Cam->position();
      ASSERT_GE((eye - him.middle()).length(), cam->m_MinDistance - 1e-3f) << "frame " << i;
      ASSERT_TRUE(presentation::keeps(engine, eye, him, rules)) << "frame " << i;
      ASSERT_TRUE(presentation::frames_whole(engine, *cam->m_Cam->get_component<platform::Camera>(), him))
          << "frame " << i;
    }
    engine.destroy(block);
    step(120);
    EXPECT_NEAR((cam->m_Cam->local_position() - Vec3{0, 1, -6}).length(), 0, 1e-3);  // back on the rig's spot
  }
}

// The camera's remembered answers are the ones asking afresh gives, through every change to the
// solids and to which of them are the player's own (his colliders never block the view of him).
TEST(PlacementMemo, AnswersAsAskingAfreshThroughEveryChange) {
  platform::Engine engine;
  platform::SceneObject* player = engine.create_object("Player");
  player->set_position({0, 0, 10});
  auto* body = player->add_component<platform::BoxCollider>();
  body->center = {0, 0.9f, 0};
  body->size = {0.6f, 1.8f, 0.6f};
  auto make_wall = [&engine] {
    platform::SceneObject* w = engine.create_object("Wall");
    w->set_position({0, 2.5f, 6});
    w->add_component<platform::BoxCollider>()->size = {10, 5, 0.4f};
    return w;
  };
  platform::SceneObject* wall = make_wall();
  const presentation::PlacementRules rules{0.25f, 2.2f, -1000, 1000};
  const Vec3 behind{0, 1.9f, 4};  // the wall stands between this spot and him
  struct Step {
    const char* what;
    std::function<void()> run;
    bool blocked;  // the spot behind the wall does not keep him
  };
  const std::vector<Step> script = {
      {"as built", [] {}, true},
      {"asked again", [] {}, true},
      {"moved aside",
       [&] {
         wall->set_position({20, 2.5f, 6});
       },
       false},
      {"moved back",
       [&] {
         wall->set_position({0, 2.5f, 6});
       },
       true},
      {"switched off", [&] { wall->get_component<platform::BoxCollider>()->set_enabled(false); }, false},
      {"on again", [&] { wall->get_component<platform::BoxCollider>()->set_enabled(true); }, true},
      {"made his own where it stands", [&] { wall->set_parent(player); }, false},
      {"given back", [&] { wall->set_parent(nullptr); }, true},
      {"destroyed", [&] { engine.destroy_immediate(wall); }, false},
      {"another came", [&] { wall = make_wall(); }, true},
      {"he stepped aside",
       [&] {
         player->set_position({30, 0, 10});
       },
       false},
  };
  presentation::PlacementMemo memo;
  const std::vector<Vec3> spots = {behind, {0, 1.9f, 16}, {3, 6, 5}, {-2, 2, 12}};
  for (size_t s = 0; s < script.size(); ++s) {
    const Step& step = script[s];
    SCOPED_TRACE(step.what);
    step.run();
    const presentation::Subject him = presentation::subject_of(*player);
    EXPECT_EQ(presentation::keeps(engine, behind, him, rules), !step.blocked);
    // A few of the spots, from a different one each step, each twice: asked, then remembered.
    const size_t asked = 1 + s % spots.size();
    for (size_t k = 0; k < 2 * asked; ++k) {
      const Vec3 eye = spots[(s + k % asked) % spots.size()];
      EXPECT_EQ(memo.keeps(engine, eye, him, rules), presentation::keeps(engine, eye, him, rules))
          << eye.x << " " << eye.y << " " << eye.z;
      const presentation::Orbit wanted = presentation::orbit_of(him.middle(), eye);
      const auto best = presentation::best_orbit(engine, him, wanted, rules);
      const auto remembered = memo.best_orbit(engine, him, wanted, rules);
      ASSERT_EQ(remembered.has_value(), best.has_value());
      if (best) {
        EXPECT_EQ(remembered->yaw, best->yaw);
        EXPECT_EQ(remembered->elevation, best->elevation);
        EXPECT_EQ(remembered->distance, best->distance);
      }
    }
  }
}

}  // namespace
