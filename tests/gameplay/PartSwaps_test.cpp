// The part-swap steps of levels 4, 5 and 8, and the vehicle of level 8.
#include "GameplayFixture.h"
#include "platform/assets/animator.h"
#include "platform/physics/collider.h"
#include "platform/physics/vehicle.h"

namespace {

using platform::SceneObject;

class PartSwaps : public GameplayTest {
 protected:
  // Reveals the zone itself, so a test can begin at a later step without playing the earlier ones.
  // The index is not checked, so k must lie inside the array.
  SceneObject* Task(const std::vector<platform::Ref<SceneObject>>& tasks, int k) {
    Reveal(tasks[static_cast<size_t>(k)].get());
    return tasks[static_cast<size_t>(k)].get();
  }
  // True only while the slot shows in both arrays; one hidden copy is enough to make it false.
  bool Held(size_t slot) {
    return Shown(gm->Character_Pickable_Objects1[slot]) && Shown(gm->Character_Pickable_Objects2[slot]);
  }
};

// One row is one press: step is both the counter value set before it and the index of the zone
// that is tapped.
struct MirrorCase {
  int step;
  bool delayed;           // the counter moves 0.8 s after the press
  const char* objective;  // right after the press
};

// Each row runs as its own test on a freshly started level, so no row relies on the one before it.
const MirrorCase kLevel5Steps[] = {
    {0, false, "Place it on table"},
    {1, false, "Pickup new door"},
    {2, false, "Insert this new door into the car"},
    {3, false, "Pick a new left mirror"},
    {4, true, "Insert this new left mirror"},
    {5, true, "Insert this new left mirror"},  // unchanged until PickMirror finishes the job
};

class Level5Step : public PartSwaps, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(Level5Step, MovesTheCounterAtOnceOrWithTheMirrorsDelay) {
  const MirrorCase& c = GetParam();
  Play(5);
  gm->LevelTaskDone = c.step;
  // The last row expects the text to be left alone, so a known text has to be in place before the
  // press.
  gm->set_objective("Insert this new left mirror");
  // The task arrays are numbered one above the level passed to Play: level 5 uses
  // TasksArray_Level6.
  SceneObject* zone = Task(gm->TasksArray_Level6, c.step);
  Tap(zone);
  EXPECT_EQ(Objective(), c.objective);
  EXPECT_EQ(gm->LevelTaskDone, c.delayed ? c.step : c.step + 1);
  Seconds(0.75);
  EXPECT_EQ(gm->LevelTaskDone, c.delayed ? c.step : c.step + 1);
  // The two waits bracket the 0.8 s delay. For step 4 the counter is still 4 at 0.75 s and must be
  // 5 at 0.85 s; for step 0 it is 1 from the press on.
  Seconds(0.1);
  EXPECT_EQ(gm->LevelTaskDone, c.step + 1);
  EXPECT_FALSE(zone->get_component<platform::BoxCollider>()->enabled());
  if (c.step < 5) {
    EXPECT_TRUE(gm->TasksArray_Level6[static_cast<size_t>(c.step) + 1]->active_self());
  }
  // Slot 7 is picked up by step 4 and must be gone again once step 5 has fitted the mirror.
  if (c.step == 4) {
    EXPECT_TRUE(Held(7));
  }
  if (c.step == 5) {
    EXPECT_FALSE(Held(7));
    EXPECT_TRUE(Shown(gm->LeftMirror2));
    EXPECT_EQ(Objective(), "Task Complete");
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Level5Step, ::testing::ValuesIn(kLevel5Steps));

// Each press of level 8's battery steps, and what shows after it.
struct BatteryCase {
  bool in_car, old_on_table, new_ready;  // Batteries[1], [2], [3]
  bool smoke1, smoke2;
  bool held, terminals;  // part slot 9 and its child 0
  const char* objective;
};

// Row k is the state after pressing zone 3 + k. The rows build on each other in a single run, so
// their order matters.
const BatteryCase kBatterySteps[] = {
    {false, false, true, false, true, true, true, "Place it on the table"},
    {false, true, true, false, false, false, true, "Pick a new battery"},
    {false, true, false, false, false, true, false, "Insert it into the car"},
    {true, true, false, false, false, false, false, "Task Complete"},
};

TEST_F(PartSwaps, Level8BatterySwapAndItsSmoke) {
  Play(8);
  // Starts past the two suspension holds and the bonnet, which are zones 0 to 2.
  gm->LevelTaskDone = 3;
  for (size_t k = 0; k < std::size(kBatterySteps); ++k) {
    const BatteryCase& c = kBatterySteps[k];
    SCOPED_TRACE("step " + std::to_string(3 + k));
    Tap(Task(gm->TasksArray_Level9, 3 + static_cast<int>(k)));
    EXPECT_EQ(gm->Batteries[1]->active_self(), c.in_car);
    EXPECT_EQ(gm->Batteries[2]->active_self(), c.old_on_table);
    EXPECT_EQ(gm->Batteries[3]->active_self(), c.new_ready);
    EXPECT_EQ(Shown(gm->BatterySmoke1), c.smoke1);
    EXPECT_EQ(Shown(gm->BatterySmoke2), c.smoke2);
    EXPECT_EQ(Held(9), c.held);
    // This reads the child's own flag, which can stay on under a hidden slot: the second row
    // expects held false but terminals true.
    EXPECT_EQ(gm->Character_Pickable_Objects1[9]->child(0)->active_self(), c.terminals);
    EXPECT_EQ(gm->Character_Pickable_Objects2[9]->child(0)->active_self(), c.terminals);
    EXPECT_EQ(Objective(), c.objective);
    EXPECT_EQ(gm->LevelTaskDone, 4 + static_cast<int>(k));
  }
  EXPECT_TRUE(Shown(gm->LevelDoneImg));
  Seconds(3.1);
  EXPECT_TRUE(Shown(gm->GameWinDialog));
}

TEST_F(PartSwaps, Level8HoldsBalanceTheRearRightThenTheRearLeftSuspension) {
  using Wheel = platform::CarController::Wheel;
  Play(8);
  auto* car = gm->Level9Car->get_component<platform::CarController>();
  ASSERT_NE(car, nullptr);
  for (Wheel w : {Wheel::FrontLeft, Wheel::FrontRight, Wheel::RearLeft, Wheel::RearRight})
    ASSERT_NE(car->wheel(w), nullptr);
  // The resting distances must be read before the first hold. If the rear one were already 0.1, a
  // changed wheel could not be told from an untouched one.
  const float front = car->wheel(Wheel::FrontLeft)->suspensionDistance;
  const float rear = car->wheel(Wheel::RearLeft)->suspensionDistance;
  ASSERT_NE(rear, 0.1f);
  // Sets the current zone and the slider directly instead of walking the player in, then waits 2.4
  // s for the hold to complete.
  auto hold_to_completion = [&](int zone) {
    PlayerConditioner::instance->COL = Task(gm->TasksArray_Level9, zone);
    gm->LongSlider->object()->set_active(true);
    gm->LongInteractOn();
    Seconds(2.4);
  };
  hold_to_completion(0);
  EXPECT_EQ(car->wheel(Wheel::RearRight)->suspensionDistance, 0.1f);
  EXPECT_EQ(car->wheel(Wheel::RearLeft)->suspensionDistance, rear);
  EXPECT_TRUE(gm->TasksArray_Level9[1]->active_self());
  hold_to_completion(1);
  EXPECT_EQ(car->wheel(Wheel::RearLeft)->suspensionDistance, 0.1f);
  EXPECT_EQ(car->wheel(Wheel::FrontLeft)->suspensionDistance, front);
  EXPECT_EQ(Objective(), "Open Car's Bonat");
  EXPECT_TRUE(gm->TasksArray_Level9[2]->active_self());
}

// The lights advance 4.3 s after their press and keep their zones; the bonnet and engine zones go.
TEST_F(PartSwaps, Level4LightsBonnetAndEngine) {
  Play(4);
  const char* kAfterLight[] = {"Check the left rear light", "Open bonat & Cool down the engine"};
  // Pointers to the manager's own references, in the same order as the zones, so index 0 is the
  // right light in both.
  const platform::Ref<SceneObject>* kLights[] = {&gm->RightLight, &gm->LeftLight};
  for (int light = 0; light < 2; ++light) {
    SceneObject* zone = Task(gm->TasksArray_Level5, light);
    Tap(zone);
    // 4.2 s and then 4.4 s after the tap lie on either side of the 4.3 s delay; until it ends,
    // both the counter and the light must stay as they were.
    Seconds(4.2);
    EXPECT_EQ(gm->LevelTaskDone, light);
    EXPECT_FALSE(Shown(*kLights[light]));
    Seconds(0.2);
    EXPECT_EQ(gm->LevelTaskDone, light + 1);
    EXPECT_TRUE(Shown(*kLights[light]));
    EXPECT_EQ(Objective(), kAfterLight[light]);
    EXPECT_TRUE(zone->active_self());
    EXPECT_FALSE(zone->get_component<platform::BoxCollider>()->enabled());
  }
  Tap(Task(gm->TasksArray_Level5, 2));
  EXPECT_EQ(gm->Bonet1->get_component<platform::Animator>()->current_state(), "OpenBonet");
  EXPECT_FALSE(gm->TasksArray_Level5[2]->active_self());
  EXPECT_EQ(gm->LevelTaskDone, 3);
  Tap(Task(gm->TasksArray_Level5, 3));
  EXPECT_FALSE(gm->TasksArray_Level5[3]->active_self());
  EXPECT_EQ(Objective(), "Task Complete");
  // Found by its position in the level group, so adding or moving a child ahead of it changes
  // which object is checked.
  SceneObject* smoke = gm->level_group()->child(5);
  // Times add up from the engine tap: smoke still on at 4.4 s and off by 4.6 s, no win dialog at
  // 6.9 s, and the dialog up by 7.1 s.
  Seconds(4.4);
  EXPECT_TRUE(smoke->active_self());
  Seconds(0.2);
  EXPECT_FALSE(smoke->active_self());
  Seconds(2.3);
  EXPECT_FALSE(Shown(gm->GameWinDialog));
  Seconds(0.2);
  EXPECT_TRUE(Shown(gm->GameWinDialog));
}

}  // namespace
