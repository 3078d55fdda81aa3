// Car motion, the lift and the wheel jobs of levels 0, 2 and 9.
#include "GameplayFixture.h"
#include "platform/assets/animator.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"

namespace {

using platform::SceneObject;
using platform::Vec3;

struct MotionCase {
  int level;
  bool GameManager::*flag;
  SceneObject* (*car)(GameManager&);
  float per_step;  // along the car's own up axis
};

SceneObject* lifted_car(GameManager& g) {
  return g.LevelLiftingCars[static_cast<size_t>(g.CurrentLevel)].get();
}
SceneObject* level3_car(GameManager& g) {
  return g.Car.get();
}
SceneObject* long_press_car(GameManager& g) {
  return g.Car2.get();
}

const MotionCase kMotionCases[] = {
    {0, &GameManager::LiftCarUpOneTime, lifted_car, 0.013f},
    {2, &GameManager::LiftCarDownOneTime, lifted_car, -0.013f},
    {9, &GameManager::LiftCarUpOneTime, lifted_car, 0.013f},
    {3, &GameManager::LifeCar, level3_car, 0.0115f},
    {3, &GameManager::LiftCarDown, level3_car, -0.0115f},
    {7, &GameManager::LifeCar, long_press_car, 0.0117f},
    {7, &GameManager::LiftCarDown, long_press_car, -0.0117f},
};

class CarMotion : public GameplayTest, public ::testing::WithParamInterface<MotionCase> {};

// Distances are per physics step, whatever the frame rate; a tilted car moves along its own up axis.
TEST_P(CarMotion, MovesAFixedDistancePerPhysicsStep) {
  const MotionCase& c = GetParam();
  Play(c.level);
  SceneObject* car = c.car(*gm);
  car->set_euler_angles({0, 0, 20});
  const Vec3 from = car->position();
  (gm->*c.flag) = true;
  constexpr int kSteps = 25;
  for (int i = 0; i < kSteps; ++i) engine.step(engine.fixed_delta_time());
  const Vec3 moved = car->position() - from;
  const Vec3 expected = car->up() * (c.per_step * kSteps);
  EXPECT_NEAR(moved.x, expected.x, 1e-4);
  EXPECT_NEAR(moved.y, expected.y, 1e-4);
  EXPECT_NEAR(moved.z, expected.z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Levels, CarMotion, ::testing::ValuesIn(kMotionCases));

struct HoldCase {
  int level;
  const char* rider;   // rides with the car: the jack's ram or a lift's arms
  const char* anchor;  // stays on the floor under it: the jack or the lift post
};

const HoldCase kHoldCases[] = {
    {0, "LevelObjects/Level1/Car/JackRam", "LevelObjects/Level1/Jack"},
    {2, "LevelObjects/Level3/Car/LiftArmsLeft", "Workshop/CarLift_Level3/PostLeft"},
    {2, "LevelObjects/Level3/Car/LiftArmsRight", "Workshop/CarLift_Level3/PostRight"},
    {3, "LevelObjects/Level4/Car/LiftArmsLeft", "Workshop/CarLift_Level4/PostLeft"},
    {7, "LevelObjects/Level8/Car2/LiftArmsRight", "Workshop/CarLift_Level4/PostRight"},
    {9, "LevelObjects/Level10/Car/LiftArmsLeft", "Workshop/CarLift_Level3/PostLeft"},
};

class CarHeld : public GameplayTest, public ::testing::WithParamInterface<HoldCase> {};

// Whatever lifts a car is seen to lift it: the ram or the arms under the car rise with it, on the
// line of the jack or the post that stays on the floor.
TEST_P(CarHeld, WhatHoldsTheCarRisesWithIt) {
  const HoldCase& c = GetParam();
  Play(c.level);
  SceneObject* rider = Obj(c.rider);
  SceneObject* anchor = Obj(c.anchor);
  ASSERT_TRUE(rider && anchor);
  ASSERT_TRUE(rider->active_in_hierarchy() && anchor->active_in_hierarchy());
  SceneObject* car = gm->LevelLiftingCars[static_cast<size_t>(c.level)].get();
  if (c.level == 3) car = gm->Car.get();
  if (c.level == 7) car = gm->Car2.get();
  const Vec3 car0 = car->position(), rider0 = rider->position();
  EXPECT_NEAR(rider0.x, anchor->position().x, 0.02);
  EXPECT_NEAR(rider0.z, anchor->position().z, 0.02);
  bool GameManager::*flag = c.level == 3 || c.level == 7 ? &GameManager::LifeCar : &GameManager::LiftCarUpOneTime;
  gm->*flag = true;
  for (int i = 0; i < 60; ++i) engine.step(engine.fixed_delta_time());
  gm->*flag = false;
  const float risen = car->position().y - car0.y;
  ASSERT_GT(risen, 0.6f);
  EXPECT_NEAR(rider->position().y - rider0.y, risen, 1e-4);
  EXPECT_NEAR(rider->position().x, anchor->position().x, 0.02);
  EXPECT_NEAR(rider->position().z, anchor->position().z, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Levels, CarHeld, ::testing::ValuesIn(kHoldCases));

class WheelJob : public GameplayTest {};

TEST_F(WheelJob, TheLiftRaisesTheCarForItsSecondsThenOffersTheWheels) {
  Play(0);
  gm->ToolPicked = true;
  SceneObject* car = gm->LevelLiftingCars[0].get();
  const float y0 = car->position().y;
  Tap(engine.find_any("Workshop/Level1Lift/InteractCube"));
  EXPECT_EQ(gm->LevelTaskDone, 1);
  EXPECT_TRUE(Shown(gm->CarLiftCam));
  Seconds(2);
  // 1.15 s of 0.02 s steps, counted from whichever step comes first after the press.
  const float risen = car->position().y - y0;
  EXPECT_GE(risen, 0.013f * 57 - 1e-4f);
  EXPECT_LE(risen, 0.013f * 58 + 1e-4f);
  EXPECT_FALSE(gm->LiftCarUpOneTime);
  EXPECT_FALSE(Shown(gm->CarLiftCam));
  EXPECT_EQ(Objective(), "Unscrew the car Tyres");
  for (auto* w : {&gm->WrenchWork_Level1, &gm->WrenchWork_Level2, &gm->WrenchWork_Level3}) EXPECT_TRUE(Shown(*w));
}

class WheelZones : public GameplayTest, public ::testing::WithParamInterface<int> {};

// A press at a wheel zone before the lift would run the lift step on it and leave that wheel for
// ever unscrewable, so the wrench pick must not open the wheel zones; the lift does.
TEST_P(WheelZones, OpenOnlyWhenTheLiftIsDone) {
  const int level = GetParam();
  Play(level);
  Reveal(gm->TableToolsCube);
  PlayerConditioner::instance->COL = gm->TableToolsCube;
  gm->ToolsMethods(0);
  Seconds(1.1);
  ASSERT_TRUE(gm->ToolPicked);
  SceneObject* wheels = gm->level_group()->find_child("WrenchWork");
  EXPECT_FALSE(wheels->active_in_hierarchy());
  Tap(level == 9 ? gm->level_group()->child(0) : engine.find_any("Workshop/Level1Lift/InteractCube"));
  Seconds(1.2);
  EXPECT_TRUE(wheels->active_in_hierarchy());
  for (SceneObject* zone : wheels->children()) EXPECT_TRUE(zone->active_in_hierarchy());
}

INSTANTIATE_TEST_SUITE_P(Levels, WheelZones, ::testing::Values(0, 2, 9),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

struct RemovalCase {
  int level;
  std::string removal_zone;  // below the level group, "%" for the wheel index
};

const RemovalCase kRemovalCases[] = {{0, "#0/#1/%/#0"}, {2, "#1/%/#0"}, {9, "#1/%/#0"}};

class RemovalZones : public GameplayTest, public ::testing::WithParamInterface<RemovalCase> {
 protected:
  SceneObject* Removal(int i) {
    std::string p = GetParam().removal_zone;
    p.replace(p.find('%'), 1, "#" + std::to_string(i));
    return gm->level_group()->find_child(p);
  }
};

// The fourth unscrew puts the wrench back on the table and opens the removal zones 7 s later.
TEST_P(RemovalZones, OpenSevenSecondsAfterTheFourthUnscrew) {
  const int level = GetParam().level;
  Play(level);
  gm->ToolPicked = true;
  if (level == 0) {
    gm->LevelTaskDone = 1;
    gm->UnscrewCounter = 3;
  } else {
    gm->CarLiftUpDone = true;
    gm->ScrewCounter = 3;
  }
  Tap(At("WrenchWork/#3"));
  EXPECT_EQ(gm->UnscrewCounter + gm->ScrewCounter, 4);
  EXPECT_TRUE(Shown(gm->Wrench_Table));
  EXPECT_FALSE(Shown(gm->Character_Pickables_Tools1[0]));
  EXPECT_TRUE(gm->ToolPicked);
  Seconds(6.9);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Removal(i)->active_self()) << "wheel " << i;
  Seconds(0.2);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Removal(i)->active_self()) << "wheel " << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, RemovalZones, ::testing::ValuesIn(kRemovalCases));

// Taking an old tyre empties its wheel, whatever draws it (the model or its stand-in), and the
// tyre shows in the hands instead.
class TakenTyre : public RemovalZones {};

TEST_P(TakenTyre, LeavesTheWheelForTheHands) {
  const int level = GetParam().level;
  Play(level);
  gm->ToolPicked = true;
  if (level == 0) {
    gm->LevelTaskDone = 1;
    gm->UnscrewCounter = 4;
    gm->TurnOnTireRemovalColliders();
  } else {
    gm->CarLiftUpDone = true;
    gm->ScrewCounter = 4;
    gm->TurnOnRimRemoveCollider();
  }
  SceneObject* zone = Removal(1);
  SceneObject* wheel = zone->parent();
  auto draws = [](SceneObject* o) {
    auto* r = o->get_component<platform::MeshRenderer>();
    auto* p = o->get_component<platform::MeshPrimitive>();
    return (r && r->enabled()) || (p && p->enabled());
  };
  ASSERT_TRUE(draws(wheel));
  Tap(zone);
  Frames(1);
  EXPECT_TRUE(gm->ObjectPicked);
  EXPECT_FALSE(draws(wheel)) << wheel->path() << " still draws its tyre";
  EXPECT_TRUE(Shown(gm->Character_Pickable_Objects1[8]));
  EXPECT_TRUE(gm->PlayerAnim->GetBool("Holding"));
  for (int i : {0, 2, 3}) EXPECT_TRUE(draws(Removal(i)->parent())) << "wheel " << i;
}

// Level 2 takes the rim, a child object of its own, so only the tyre levels are here.
INSTANTIATE_TEST_SUITE_P(Levels, TakenTyre, ::testing::Values(kRemovalCases[0], kRemovalCases[2]));

// Level 9 overrides the objective its unscrew step sets, and the last old tyre's put-down shows
// "Insert new tires" only when it lands 0.8 s later.
TEST_F(WheelJob, Level9ObjectivesAroundTheUnscrewsAndTheLastOldTyre) {
  Play(9);
  gm->ToolPicked = true;
  gm->CarLiftUpDone = true;
  const char* kRemove = "Remove car Tyre and place it on table";
  for (int i = 0; i < 4; ++i) {
    Tap(At("WrenchWork/#" + std::to_string(i)));
    EXPECT_EQ(Objective(), i < 3 ? "Unscrew the car Tyres" : kRemove) << "unscrew " << i;
  }
  Seconds(7.1);
  // Wheels emptied out of order: each drop place is the one with its wheel's index.
  for (int i : {2, 0, 3, 1}) {
    const std::string n = "#" + std::to_string(i);
    Tap(gm->level_group()->find_child("#1/" + n + "/#0"));
    EXPECT_TRUE(gm->ObjectPicked);
    EXPECT_TRUE(gm->level_group()->find_child("#2/" + n)->active_self());
    Tap(gm->level_group()->find_child("#2/" + n));
    EXPECT_EQ(Objective(), kRemove);
    Seconds(0.85);
    EXPECT_FALSE(gm->ObjectPicked);
    EXPECT_TRUE(gm->level_group()->find_child("#2/" + n + "/#0")->active_self());
  }
  EXPECT_EQ(gm->TyreCounter, 4);
  EXPECT_EQ(Objective(), "Insert new tires");
  EXPECT_TRUE(gm->level_group()->find_child("#5/#0/#0")->active_self());
}

TEST_F(WheelJob, Level0LastTyreWinsWithoutTaskComplete) {
  Play(0);
  gm->ToolPicked = true;
  gm->LevelTaskDone = 1;
  gm->UnscrewCounter = 4;
  gm->TyreCounter = 4;
  gm->NewTyresCounter = 3;
  gm->ObjectPicked = true;
  gm->set_objective("Insert new tires");
  Tap(At("#0/#2/#3"));
  EXPECT_EQ(gm->NewTyresCounter, 4);
  EXPECT_TRUE(gm->level_group()->find_child("#0/#2/#3/#0")->active_self());
  EXPECT_TRUE(engine.log().contains("LevelCompleted"));
  Seconds(2.9);
  EXPECT_FALSE(Shown(gm->GameWinDialog));
  Seconds(0.2);
  EXPECT_TRUE(Shown(gm->GameWinDialog));
  EXPECT_EQ(Objective(), "Insert new tires");
  EXPECT_FALSE(Shown(gm->LevelDoneImg));
}

}  // namespace
