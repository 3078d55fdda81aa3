// The action button's dispatch and the tap steps of levels 1, 2 and 9.
#include "GameplayFixture.h"
#include "platform/assets/animator.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"

namespace {

using platform::SceneObject;

// Each test starts a level with Play, sets progress flags such as LevelTaskDone and ToolPicked by
// hand to land in the middle of the job, presses the action button on a zone with Tap, and checks
// what changed. A table of presses drives one test that expects only the button to go away, while
// two other fixtures follow the seat job and the paint job. Effects that come after a delay are
// reached by stepping game time with Seconds, so the lengths of those waits matter.
struct StrayCase {
  int level;
  int task_done;
  bool tool;         // a tool in hand
  bool lifted;       // CarLiftUpDone
  const char* zone;  // below the level group; nullptr: a stray action zone
};

// Presses that no row takes: levels 3, 6 and 7 have no tap steps, and the wheel levels refuse an
// unscrew without the wrench in hand.
const StrayCase kStrayCases[] = {
    {3, 0, true, false, nullptr},  {6, 1, true, false, nullptr}, {7, 2, true, false, nullptr},
    {0, 1, false, false, "#3/#0"}, {2, 0, false, true, "#3/#1"},
};

class StrayPress : public GameplayTest, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayPress, OnlyHidesTheButton) {
  const StrayCase& c = GetParam();
  Play(c.level);
  gm->LevelTaskDone = c.task_done;
  gm->ToolPicked = c.tool;
  gm->CarLiftUpDone = c.lifted;
  SceneObject* zone = c.zone ? At(c.zone) : engine.instantiate("Zone");
  ASSERT_NE(zone, nullptr);
  // Taken before the press, because the objective text differs from level to level.
  const std::string objective = Objective();

  Tap(zone);
  // Long enough for a step that acts after a delay to show itself as well.
  Seconds(8);
  EXPECT_FALSE(Shown(gm->actionbtn));
  EXPECT_EQ(gm->LevelTaskDone, c.task_done);
  // The counters only need to sum to zero, which means that none has moved as long as none goes
  // negative.
  EXPECT_EQ(gm->UnscrewCounter + gm->ScrewCounter + gm->TyreCounter + gm->NewTyresCounter, 0);
  EXPECT_FALSE(gm->ObjectPicked);
  EXPECT_EQ(Objective(), objective);
  EXPECT_TRUE(zone->get_component<platform::BoxCollider>()->enabled());
  EXPECT_TRUE(zone->child(0)->active_self());
  EXPECT_TRUE(gm->runbtn->get_component<platform::Button>()->interactable);
}

INSTANTIATE_TEST_SUITE_P(Levels, StrayPress, ::testing::ValuesIn(kStrayCases));

class Level2Seat : public GameplayTest {
 protected:
  void SetUp() override {
    Play(2);
    gm->LevelTaskDone = 2;
    gm->ToolPicked = true;
  }
  platform::Animator* Door() { return gm->CarDoor->get_component<platform::Animator>(); }
  // Index 3 is the seat in both mechanics' lists, and a carried seat is switched on in both,
  // whichever mechanic is played.
  bool SeatHeld() { return Shown(gm->Character_Pickable_Objects1[3]) && Shown(gm->Character_Pickable_Objects2[3]); }
};

TEST_F(Level2Seat, ClosedDoorOpensFirstThenTheSeatIsTaken) {
  SceneObject* seat_zone = gm->level_group()->child(11);
  Tap(At("#10"));
  EXPECT_EQ(Objective(), "Pick a new Seat");
  EXPECT_TRUE(seat_zone->active_self());
  EXPECT_FALSE(gm->ObjectPicked);
  EXPECT_FALSE(Door()->has_trigger("DoorOpenNow"));
  // Tap runs no frame, so the trigger was still unset above; 0.45 s is 27 frames, by which time it
  // must be set.
  Seconds(0.45);
  EXPECT_TRUE(Door()->has_trigger("DoorOpenNow"));

  Tap(seat_zone);
  EXPECT_TRUE(gm->ObjectPicked);
  EXPECT_TRUE(SeatHeld());
  EXPECT_EQ(Objective(), "Insert this seat into car");
  EXPECT_TRUE(gm->level_group()->child(12)->active_self());
}

TEST_F(Level2Seat, DoorAlreadyOpenTakesTheSeatAtTheDoor) {
  // With the door already in its open state, a single press has to do the work of both presses in
  // the test above.
  Door()->Play("DoorOpen");
  SceneObject* seat_zone = gm->level_group()->child(11);
  Tap(At("#10"));
  EXPECT_TRUE(gm->ObjectPicked);
  EXPECT_TRUE(SeatHeld());
  EXPECT_EQ(Objective(), "Insert this seat into car");
  EXPECT_FALSE(seat_zone->active_self());
  EXPECT_TRUE(gm->level_group()->child(12)->active_self());

  // Fitting it finishes the job.
  Tap(At("#12"));
  EXPECT_FALSE(gm->ObjectPicked);
  EXPECT_FALSE(SeatHeld());
  EXPECT_EQ(Objective(), "Task Complete");
  EXPECT_TRUE(Shown(gm->LevelDoneImg));
  // The win comes 3 s after the last step, so the dialog is up just past that.
  Seconds(3.1);
  EXPECT_TRUE(Shown(gm->GameWinDialog));
}

class Level1Paint : public GameplayTest {};

TEST_F(Level1Paint, TwoQuickSidesLeaveOnlyTheLaterPaintState) {
  Play(1);
  // The index is the number of sides painted, with 0 for the car before any, so exactly one entry
  // may be active.
  auto only_state = [&](size_t shown) {
    for (size_t k = 0; k < gm->Level2Cars.size(); ++k)
      EXPECT_EQ(gm->Level2Cars[k]->active_self(), k == shown) << "paint state " << k;
  };
  Tap(At("PaintZones/#0"));
  Seconds(1);
  Tap(At("PaintZones/#1"));
  // This ends 3.6 s after the first tap and 2.6 s after the second. The first delayed PaintOn has
  // run by then, and it must read the current count of 2, not the 1 that held when it was started.
  Seconds(2.6);  // the first PaintOn, with two sides counted
  only_state(2);
  Seconds(1);  // the second one
  only_state(2);
  EXPECT_FALSE(gm->PaintParticle2->active_self());
}

}  // namespace
