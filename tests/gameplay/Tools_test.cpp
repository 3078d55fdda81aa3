// Tool choice at the tools table and the long-press work.
#include <cmath>

#include "GameplayFixture.h"
#include "platform/ui/map_marker.h"
#include "platform/ui/ui.h"

namespace {

using platform::SceneObject;

class ToolsTest : public GameplayTest {
 protected:
  // A press of a tool button with the tools zone current and the panel open.
  void PickAtTable(int item) {
    Reveal(gm->TableToolsCube);
    PlayerConditioner::instance->COL = gm->TableToolsCube;
    gm->ToolsPanel->set_active(true);
    gm->ToolsMethods(item);
  }
  int ShownToolSlot() {
    int shown = -1;
    for (int s = 0; s < 4; ++s)
      if (Shown(gm->Character_Pickables_Tools1[s])) {
        EXPECT_TRUE(Shown(gm->Character_Pickables_Tools2[s])) << "slot " << s << " shows on one model only";
        shown = s;
      }
    return shown;
  }
};

struct ToolCase {
  int level;
  int step;               // LevelTaskDone
  int item;               // 0 wrench, 1 paint gun, 2 weld gun, 3 screwdriver
  const char* objective;  // nullptr: refused
  int slot;               // tool slot in hand afterwards
};

const ToolCase kToolCases[] = {
    {0, 0, 0, "Lift the Car Up", 0},
    {0, 0, 1, nullptr, -1},
    {1, 0, 1, "Paint all the sides of the car", 1},
    {2, 0, 0, "Lift the Car Up and replace it's Rims", 0},
    {3, 0, 2, "Lift car up", 3},
    {3, 1, 2, nullptr, -1},  // the weld gun after the lift
    {3, 0, 1, nullptr, -1},  // the paint gun before the weld is done
    {3, 2, 1, "Paint on the scrathced door", 1},
    {4, 0, 3, "Check the rear lights of the car", 2},
    {5, 0, 0, nullptr, -1},
    {5, 0, 3, nullptr, -1},
    {6, 0, 1, "Paint all the rusty parts", 1},
    {7, 0, 2, "Lift car and weld its wind pipe beneath it", 3},
    {8, 0, 0, "Balance both rear suspensions", 0},
    {9, 0, 0, "Lift Car Up", 0},
    {9, 1, 0, nullptr, -1},
    {9, 0, 1, nullptr, -1},
    {9, 4, 1, "Paint the car", 1},
};

class ToolChoice : public ToolsTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolChoice, AcceptsOnlyTheLevelsToolAtItsStep) {
  const ToolCase& c = GetParam();
  Play(c.level);
  gm->LevelTaskDone = c.step;
  const std::string before = Objective();
  PickAtTable(c.item);
  EXPECT_EQ(gm->currentTool, c.item);  // set even when refused
  if (!c.objective) {
    Seconds(1.1);
    EXPECT_EQ(Objective(), before);
    EXPECT_FALSE(gm->ToolPicked);
    EXPECT_TRUE(Shown(gm->ToolsPanel));
    EXPECT_TRUE(Shown(gm->TableToolsCube));
    EXPECT_EQ(ShownToolSlot(), -1);
    return;
  }
  EXPECT_EQ(Objective(), c.objective);
  EXPECT_FALSE(gm->runbtn->get_component<platform::Button>()->interactable);
  Seconds(0.55);  // PickTool
  EXPECT_TRUE(gm->ToolPicked);
  EXPECT_FALSE(Shown(gm->ToolsPanel));
  EXPECT_EQ(ShownToolSlot(), c.slot);
  EXPECT_TRUE(Shown(gm->TableToolsCube));
  Seconds(0.5);  // TurnOffCol
  EXPECT_FALSE(Shown(gm->TableToolsCube));
  Seconds(1.5);  // controls back at 2.5 s
  EXPECT_TRUE(gm->runbtn->get_component<platform::Button>()->interactable);
}

INSTANTIATE_TEST_SUITE_P(Levels, ToolChoice, ::testing::ValuesIn(kToolCases));

// A second tap within 0.5 s that PickTool would hand over as nothing (the wrench outside its
// levels) undoes the choice: the panel closes, the tools zone stays with its button and marker,
// and the player can choose again. Handing over nothing and switching the zone off left the level
// unwinnable.
struct NothingCase {
  int level;
  int step;
  int first;  // an accepted tool
};
const NothingCase kNothingCases[] = {{1, 0, 1}, {3, 0, 2}, {3, 2, 1}, {4, 0, 3}, {6, 0, 1}, {7, 0, 2}};

class SecondTapHandsOverNothing : public ToolsTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(SecondTapHandsOverNothing, LeavesTheToolsZoneToChooseAgain) {
  const NothingCase& c = GetParam();
  Play(c.level);
  gm->LevelTaskDone = c.step;
  PickAtTable(c.first);
  Seconds(0.2);
  gm->ToolsMethods(0);
  Seconds(0.4);
  EXPECT_EQ(ShownToolSlot(), -1);
  EXPECT_FALSE(gm->ToolPicked);
  EXPECT_FALSE(Shown(gm->ToolsPanel));
  EXPECT_TRUE(Shown(gm->toolsbtn));
  EXPECT_TRUE(gm->TableToolsCube->get_component<platform::MapMarker>()->enabled());
  EXPECT_EQ(gm->LevelTaskDone, c.step);
  Seconds(2.5);  // past TurnOffCol and Controls_On of a finished choice
  EXPECT_TRUE(Shown(gm->TableToolsCube));
  EXPECT_TRUE(gm->runbtn->get_component<platform::Button>()->interactable);

  gm->ToolsPanel->set_active(true);
  gm->ToolsMethods(c.first);
  Seconds(0.55);
  EXPECT_TRUE(gm->ToolPicked);
  EXPECT_NE(ShownToolSlot(), -1);
  Seconds(0.5);
  EXPECT_FALSE(Shown(gm->TableToolsCube));
}

INSTANTIATE_TEST_SUITE_P(Levels, SecondTapHandsOverNothing, ::testing::ValuesIn(kNothingCases), [](const auto& info) {
  return "Level" + std::to_string(info.param.level) + "Step" + std::to_string(info.param.step);
});

// The same tool tapped twice is handed over once: its level step runs once.
TEST_F(ToolsTest, SameToolTappedTwiceIsHandedOverOnce) {
  Play(3);
  gm->LevelTaskDone = 2;
  PickAtTable(1);
  Seconds(0.2);
  gm->ToolsMethods(1);
  Seconds(1.0);
  EXPECT_EQ(gm->LevelTaskDone, 3);
  EXPECT_TRUE(gm->TasksArray_Level4[3]->active_self());
  EXPECT_FALSE(gm->TasksArray_Level4[4]->active_self());
}

TEST_F(ToolsTest, SecondToolTappedWithinHalfASecondRunsThatToolsLevelEffects) {
  Play(3);
  PickAtTable(2);  // the weld gun, accepted at step 0
  Seconds(0.2);
  gm->ToolsMethods(1);  // the paint gun, refused at step 0
  Seconds(0.4);
  EXPECT_EQ(ShownToolSlot(), 1);
  EXPECT_FALSE(Shown(gm->PaintGun_Table));
  EXPECT_TRUE(Shown(gm->WeldGun_Table));
  EXPECT_EQ(gm->LevelTaskDone, 1);  // the paint gun's step of level 3
  EXPECT_EQ(Objective(), "Lift car up");
}

// [SECTION] Long press -------------------------------------------------------------------------

class LongPressTest : public GameplayTest {
 protected:
  // The zone of the running step where the level's task array has one, else a stray zone.
  SceneObject* StepZone() {
    using Tasks = std::vector<platform::Ref<SceneObject>>;
    const Tasks* by_level[] = {nullptr,
                               nullptr,
                               nullptr,
                               &gm->TasksArray_Level4,
                               &gm->TasksArray_Level5,
                               nullptr,
                               &gm->TasksArray_Level7,
                               &gm->TasksArray_Level8,
                               &gm->TasksArray_Level9,
                               &gm->TasksArray_Level10};
    const Tasks* tasks = by_level[gm->CurrentLevel];
    const auto step = static_cast<size_t>(gm->LevelTaskDone);
    SceneObject* zone = tasks && step < tasks->size() ? (*tasks)[step].get() : engine.instantiate("Zone");
    Reveal(zone);
    return zone;
  }
  void Hold() {
    PlayerConditioner::instance->COL = StepZone();
    gm->LongSlider->object()->set_active(true);
    gm->longInteractbtn->set_active(true);
    gm->LongInteractOn();
  }
  float Fill() { return gm->LongSlider->value(); }
};

struct RateCase {
  int level;
  int step;
  double rate;  // per second; 0: the hold fills nothing
};

const RateCase kRateCases[] = {
    {1, 0, 0.1},  {3, 0, 0.45}, {3, 1, 0.25}, {3, 2, 0},    {3, 3, 0.1},  {3, 4, 0.1},
    {4, 0, 0.1},  {6, 1, 0.1},  {7, 0, 0.45}, {7, 1, 0.15}, {7, 2, 0.15}, {7, 3, 0},
    {8, 1, 0.45}, {9, 5, 0.35}, {0, 1, 0},    {2, 0, 0},    {5, 0, 0},
};

class HoldRate : public LongPressTest, public ::testing::WithParamInterface<RateCase> {};

// The step completes on the first frame after the slider is full.
TEST_P(HoldRate, FillsAtTheLevelsRateAndCompletesOnce) {
  const RateCase& c = GetParam();
  Play(c.level);
  gm->LevelTaskDone = c.step;
  Hold();
  if (c.rate == 0) {
    Seconds(12);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_EQ(gm->LevelTaskDone, c.step);
    EXPECT_TRUE(gm->longInteract);
    return;
  }
  const int expected = static_cast<int>(std::ceil(1 / (c.rate * kFrame))) + 1;
  int frames = 0;
  while (gm->LevelTaskDone == c.step && frames < 1000) {
    Frames(1);
    ++frames;
  }
  EXPECT_NEAR(frames, expected, 2);
  EXPECT_EQ(gm->LevelTaskDone, c.step + 1);
  EXPECT_FALSE(gm->longInteract);
  EXPECT_EQ(Fill(), 0.0f);
  EXPECT_FALSE(gm->LongSlider->object()->active_self());
  EXPECT_FALSE(Shown(gm->longInteractbtn));
  EXPECT_FALSE(gm->ToolPicked);
  Frames(5);
  EXPECT_EQ(gm->LevelTaskDone, c.step + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, HoldRate, ::testing::ValuesIn(kRateCases));

TEST_F(LongPressTest, CompletesOneFrameAfterTheSliderIsFull) {
  Play(8);
  Hold();
  gm->LongSlider->set_value(0.999f);
  Frames(1);
  EXPECT_EQ(Fill(), 1.0f);
  EXPECT_EQ(gm->LevelTaskDone, 0);
  Frames(1);
  EXPECT_EQ(gm->LevelTaskDone, 1);
}

TEST_F(LongPressTest, ReleaseStopsTheWeldAndHoldingAgainContinuesTheFill) {
  Play(7);
  gm->LevelTaskDone = 1;
  Hold();
  EXPECT_TRUE(Shown(gm->WeldingParticle));
  EXPECT_TRUE(gm->PlayerAnim->GetBool("Weld"));
  Seconds(2);
  gm->LongInteractOff();
  const float kept = Fill();
  EXPECT_NEAR(kept, 0.3f, 0.01f);
  EXPECT_FALSE(Shown(gm->WeldingParticle));
  EXPECT_FALSE(Shown(gm->WeldingParticle_Boy));
  EXPECT_FALSE(gm->PlayerAnim->GetBool("Weld"));
  Seconds(3);
  EXPECT_EQ(Fill(), kept);
  gm->LongInteractOn();
  EXPECT_TRUE(Shown(gm->WeldingParticle));
  Seconds(4.6);  // the remaining 0.7 at 0.15 per second
  EXPECT_EQ(gm->LevelTaskDone, 1);
  Seconds(0.1);
  EXPECT_EQ(gm->LevelTaskDone, 2);
}

// The car of level 3 rises only while the button is held; holding again restarts it.
TEST_F(LongPressTest, LiftRunsOnlyWhileHeld) {
  Play(3);
  SceneObject* car = gm->Car.get();
  Hold();
  EXPECT_TRUE(gm->LifeCar);
  Seconds(1);
  gm->LongInteractOff();
  EXPECT_FALSE(gm->LifeCar);
  const float y = car->position().y;
  Seconds(1);
  EXPECT_EQ(car->position().y, y);
  gm->LongInteractOn();
  gm->LifeCar = false;  // the progress sets it again on its next frame
  Frames(1);
  EXPECT_TRUE(gm->LifeCar);
  Seconds(0.5);
  EXPECT_GT(car->position().y, y);
}

}  // namespace
