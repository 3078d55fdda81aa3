// Tool choice at the tools table and the long-press work: a level accepts only the tools its job
// needs at the right step, and a held button fills the slider at a rate fixed per level and step
// until the step completes.
#include <array>
#include <climits>

#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/core/engine.h"
#include "platform/physics/vehicle.h"
#include "platform/ui/map_marker.h"

using gameplay::set_active;
using gameplay::set_child_active;

namespace {

enum Tool { Wrench = 0, PaintGun = 1, WeldGun = 2, Screwdriver = 3 };
// Hand slots differ from the tool numbers: the screwdriver sits in slot 2, the weld gun in slot 3.
constexpr std::array<size_t, 4> kToolSlot{0, 1, 3, 2};

enum class Extra { None, WheelJob, HideIndicator, Level9Lift };

// Which tool a level accepts, at which steps, and what follows.
struct ToolRow {
  int level;
  int item;
  int min_step, max_step;  // LevelTaskDone range
  Extra extra;
  const char* objective;
};

constexpr ToolRow kToolRows[] = {
    {0, Wrench, 0, INT_MAX, Extra::WheelJob, "Lift the Car Up"},
    {1, PaintGun, 0, INT_MAX, Extra::None, "Paint all the sides of the car"},
    {2, Wrench, 0, INT_MAX, Extra::WheelJob, "Lift the Car Up and replace it's Rims"},
    {3, PaintGun, 2, 2, Extra::None, "Paint on the scrathced door"},
    {3, WeldGun, 0, 0, Extra::None, "Lift car up"},
    {4, Screwdriver, 0, INT_MAX, Extra::None, "Check the rear lights of the car"},
    {6, PaintGun, 0, INT_MAX, Extra::None, "Paint all the rusty parts"},
    {7, WeldGun, 0, INT_MAX, Extra::None, "Lift car and weld its wind pipe beneath it"},
    {8, Wrench, 0, INT_MAX, Extra::None, "Balance both rear suspensions"},
    {9, PaintGun, 1, INT_MAX, Extra::HideIndicator, "Paint the car"},
    {9, Wrench, 0, 0, Extra::Level9Lift, "Lift Car Up"},
};

// The levels whose job is done with the wrench in hand.
bool is_wrench_level(int level) {
  return level == 0 || level == 2 || level == 8 || level == 9;
}

const ToolRow* accepted_tool(int level, int item, int step) {
  for (const ToolRow& r : kToolRows)
    if (r.level == level && r.item == item && step >= r.min_step && step <= r.max_step) return &r;
  return nullptr;
}

void set_suspension(platform::SceneObject* car, platform::CarController::Wheel which, float distance) {
  auto* controller = car ? car->get_component<platform::CarController>() : nullptr;
  platform::WheelCollider* wheel = controller ? controller->wheel(which) : nullptr;
  if (!wheel) {
    if (platform::Engine* e = platform::Engine::current_or_null())
      e->log().error("GameManager: Level9Car has no wheel collider to balance");
    return;
  }
  wheel->suspensionDistance = distance;
}

}  // namespace

// [SECTION] Tool choice ------------------------------------------------------------------------

// currentTool changes even when the tool is refused: a second tap within 0.5 s decides what
// PickTool hands over.
void GameManager::ToolsMethods(int item) {
  currentTool = item;
  const ToolRow* row = accepted_tool(CurrentLevel, item, LevelTaskDone);
  if (!row) return;
  ToolMethodHelper();
  switch (row->extra) {
    case Extra::WheelJob:
      set_active(Level1LiftCube, true);
      set_active(WrenchWork_Level3, true);
      set_child_active(COL, 0, false);
      break;
    case Extra::HideIndicator:
      set_child_active(COL, 0, false);
      break;
    case Extra::Level9Lift:
      set_child_active(level_group(), 0, true);  // the lift zone
      set_child_active(COL, 0, false);
      break;
    case Extra::None:
      break;
  }
  set_objective(row->objective);
  gameplay::clear_marker(COL);
}

void GameManager::ToolMethodHelper() {
  for (size_t slot = 0; slot < 4; ++slot) show_tool(slot, false);
  for (const ObjRef* t : {&Wrench_Table, &PaintGun_Table, &WeldGun_Table, &Screwdriver_Table}) set_active(*t, true);
  COL = conditioner_zone();
  play_state("PickTool");
  AlignPlayerToZone(COL);
  // One hand-over per choice: a second tap before it only changes currentTool. Two scheduled
  // hand-overs would run a tool's level step twice (level 3 and 9 would skip a paint step).
  if (!pick_pending_) invoke("PickTool", 0.5);
  pick_pending_ = true;
  controls_off_for(2.5);
}

// Only the wrench can be handed over as nothing (outside its levels). Then the choice is undone
// rather than finished: the tools zone stays, with its button and marker, so the player picks
// again; taking the zone away with an empty hand would leave the level unwinnable.
bool GameManager::hands_over_nothing() const {
  if (currentTool < Wrench || currentTool > Screwdriver) return true;
  return currentTool == Wrench && !is_wrench_level(CurrentLevel);
}

void GameManager::PickTool() {
  pick_pending_ = false;
  if (hands_over_nothing()) {
    set_active(ToolsPanel, false);
    if (COL && COL->active_self()) {
      if (auto* marker = COL->get_component<platform::MapMarker>()) marker->set_enabled(true);
      if (PlayerConditioner::instance && PlayerConditioner::instance->COL.get() == COL.get())
        set_active(toolsbtn, true);
    }
    return;
  }
  switch (currentTool) {
    case Wrench:
      set_active(Wrench_Table, false);
      show_tool(kToolSlot[Wrench], true);
      if (CurrentLevel == 8) set_active(gameplay::element(TasksArray_Level9, LevelTaskDone, "TasksArray_Level9"), true);
      break;
    case PaintGun:
      set_active(PaintGun_Table, false);
      show_tool(kToolSlot[PaintGun], true);
      if (CurrentLevel == 1) {
        set_active(gameplay::element(TasksArray_Level2, LevelTaskDone, "TasksArray_Level2"), true);
      } else if (CurrentLevel == 2) {
        set_child_active(level_group(), 0, true);
      } else if (CurrentLevel == 3) {
        LevelTaskDone += 1;
        set_active(gameplay::element(TasksArray_Level4, LevelTaskDone, "TasksArray_Level4"), true);
      } else if (CurrentLevel == 6) {
        set_active(gameplay::element(TasksArray_Level7, LevelTaskDone, "TasksArray_Level7"), true);
      } else if (CurrentLevel == 9) {
        LevelTaskDone += 1;
        set_active(gameplay::element(TasksArray_Level10, LevelTaskDone, "TasksArray_Level10"), true);
      }
      break;
    case WeldGun:
      set_active(WeldGun_Table, false);
      show_tool(kToolSlot[WeldGun], true);
      // Level 3 and level 7 each find their first weld-gun zone in one of these arrays.
      set_active(gameplay::element(TasksArray_Level4, LevelTaskDone, "TasksArray_Level4"), true);
      set_active(gameplay::element(TasksArray_Level8, LevelTaskDone, "TasksArray_Level8"), true);
      break;
    case Screwdriver:
      set_active(Screwdriver_Table, false);
      show_tool(kToolSlot[Screwdriver], true);
      set_active(gameplay::element(TasksArray_Level5, LevelTaskDone, "TasksArray_Level5"), true);
      break;
    default:
      break;
  }
  invoke("TurnOffCol", 0.5);
  ToolPicked = true;
  set_active(ToolsPanel, false);
  // With a tool in hand the table offers nothing more; its button would cover the action button.
  set_active(toolsbtn, false);
}

// The tools zone the tool came from; a later tool is taken at a zone the task array opens.
void GameManager::TurnOffCol() {
  set_active(COL, false);
}

// [SECTION] Long press -------------------------------------------------------------------------

void GameManager::LongInteractOn() {
  auto* pc = Player ? Player->get_component<PlayerConditioner>() : nullptr;
  COL = pc ? pc->COL.get() : conditioner_zone();
  AlignPlayerToZone(COL);
  longInteract = true;
  const int step = LevelTaskDone;
  switch (CurrentLevel) {
    case 1:
      set_flag("Spray", true);
      set_active(PainParticle, true);
      break;
    case 3:
    case 7:
      if (CurrentLevel == 3 && (step == 3 || step == 4)) {
        set_flag("Spray", true);
        set_active(PaintParticle3, true);
        set_active(PaintParticle3_Boy, true);
        play_work(SprayClip);
      } else if ((CurrentLevel == 3 && step == 1) || (CurrentLevel == 7 && (step == 1 || step == 2))) {
        set_flag("Weld", true);
        set_active(WeldingParticle, true);
        set_active(WeldingParticle_Boy, true);
        play_work(WeldingClip);
      } else if (step == 0) {
        LifeCar = true;
        set_flag("Busy", true);
        set_active(CarLiftCam, true);
        if (CurrentLevel == 3)
          play_work(LiftClip);
        else
          set_objective(" weld wind pipe beneath the car");
      }
      break;
    case 4:
      for (const auto& cam : CharactersCamWork) set_active(cam, true);
      set_flag("TireScrew", true);
      break;
    case 6:
      set_flag("Spray", true);
      set_active(PaintParticle2_Blue, true);
      set_active(PaintParticle2_Blue_Boy, true);
      play_work(SprayClip);
      break;
    case 8:
      set_flag("TireScrew", true);
      play_work(ScrewClip);
      break;
    case 9:
      set_flag("Spray", true);
      set_active(PaintParticle2, true);
      set_active(PaintParticle2_Boy, true);
      play_work(SprayClip);
      break;
    default:
      break;
  }
}

// The slider keeps its value: holding again continues the fill.
void GameManager::LongInteractOff() {
  longInteract = false;
  const int step = LevelTaskDone;
  switch (CurrentLevel) {
    case 1:
      set_flag("Spray", false);
      set_active(PainParticle, false);
      break;
    case 3:
    case 7:
      if (CurrentLevel == 3 && (step == 3 || step == 4)) {
        set_flag("Spray", false);
        set_active(PaintParticle3, false);
        set_active(PaintParticle3_Boy, false);
        pause_work();
      } else if ((CurrentLevel == 3 && step == 1) || (CurrentLevel == 7 && (step == 1 || step == 2))) {
        set_flag("Weld", false);
        set_active(WeldingParticle, false);
        set_active(WeldingParticle_Boy, false);
        pause_work();
      } else if (step == 0) {
        LifeCar = false;
        set_flag("Busy", false);
        set_active(CarLiftCam, false);
      }
      break;
    case 4:
      for (const auto& cam : CharactersCamWork) set_active(cam, false);
      set_flag("TireScrew", false);
      FaceZoneYaw(COL);
      break;
    case 6:
      set_flag("Spray", false);
      for (const ObjRef* p : {&PaintParticle4, &PaintParticle4_Boy, &PaintParticle2_Blue, &PaintParticle2_Blue_Boy})
        set_active(*p, false);
      pause_work();
      break;
    case 8:
      for (const auto& cam : CharactersCamWork) set_active(cam, false);
      set_flag("TireScrew", false);
      FaceZoneYaw(COL);
      pause_work();
      break;
    case 9:
      set_flag("Spray", false);
      set_active(PaintParticle2, false);
      set_active(PaintParticle2_Boy, false);
      pause_work();
      break;
    default:
      break;
  }
}

void GameManager::TurnOffTempCam() {
  for (const auto& cam : CharactersCamWork) set_active(cam, false);
  set_flag("TireScrew", false);
  FaceZoneYaw(COL);
}

float GameManager::long_press_rate() const {
  const int step = LevelTaskDone;
  switch (CurrentLevel) {
    case 1:
    case 4:
    case 6:
      return 0.1f;
    case 3:
      if (step == 0) return 0.45f;
      if (step == 1) return 0.25f;
      return step == 3 || step == 4 ? 0.1f : 0.0f;
    case 7:
      if (step == 0) return 0.45f;
      return step == 1 || step == 2 ? 0.15f : 0.0f;
    case 8:
      return 0.45f;
    case 9:
      return 0.35f;
    default:
      return 0.0f;
  }
}

// Progress uses the frame delta, so it stands still while the time scale is 0. The step completes
// on the first frame that finds the slider already full.
void GameManager::update() {
  if (!longInteract || !LongSlider) return;
  if (LongSlider->value() < 1.0f) {
    const float rate = long_press_rate();
    if (rate <= 0) return;
    LongSlider->set_value(LongSlider->value() + static_cast<float>(engine().delta_time()) * rate);
    // The car rises only while the button is held; this restarts it after a release.
    if ((CurrentLevel == 3 || CurrentLevel == 7) && LevelTaskDone == 0) LifeCar = true;
    return;
  }
  complete_long_press();
}

const GameManager::ObjList* GameManager::level_task_array() const {
  switch (CurrentLevel) {
    case 3:
      return &TasksArray_Level4;
    case 4:
      return &TasksArray_Level5;
    case 6:
      return &TasksArray_Level7;
    case 7:
      return &TasksArray_Level8;
    case 9:
      return &TasksArray_Level10;
    default:
      return nullptr;
  }
}

void GameManager::complete_long_press() {
  pause_work();
  if (LongSlider) LongSlider->object()->set_active(false);
  longInteract = false;
  if (const ObjList* tasks = level_task_array())
    set_active(gameplay::element(*tasks, LevelTaskDone, "task array"), false);
  LevelTaskDone += 1;
  if (LongSlider) LongSlider->set_value(0);

  const int step = LevelTaskDone;
  // Activates the next entry of `tasks`, or reports whether there is none.
  auto open_next = [&](const ObjList& tasks, const char* field) {
    if (step < static_cast<int>(tasks.size())) {
      set_active(gameplay::element(tasks, step, field), true);
      return true;
    }
    return false;
  };
  switch (CurrentLevel) {
    case 1:
      set_child_active(level_group(), 1, false);  // the car before
      set_child_active(level_group(), 2, true);   // and after
      set_flag("Spray", false);
      set_active(PainParticle, false);
      set_objective("Task Complete");
      set_active(LevelDoneImg, true);
      LevelCompleteAfterTime();
      break;
    case 3:
      LifeCar = false;
      for (const char* flag : {"Weld", "Busy", "Spray"}) set_flag(flag, false);
      for (const ObjRef* o :
           {&PaintParticle3, &PaintParticle3_Boy, &WeldingParticle, &WeldingParticle_Boy, &CarLiftCam})
        set_active(*o, false);
      if (step == 1) set_objective("now weld the car pipe from beneath");
      if (step == 4) {
        set_active(Level4Car1, false);
        set_active(Level4Car2, true);
        set_objective("Paint & remove one more scratch");
      } else if (step == 2) {
        set_objective("now Pick the paint gun from table");
      } else if (step > 4) {
        set_active(Level4Car2, false);
        set_active(Level4Car3, true);
      }
      if (!open_next(TasksArray_Level4, "TasksArray_Level4")) finish_job("LevelComplete");
      break;
    case 4:
      FaceZoneYaw(COL);
      for (const auto& cam : CharactersCamWork) set_active(cam, false);
      set_flag("TireScrew", false);
      set_active(gameplay::element(TasksArray_Level5, step, "TasksArray_Level5"), true);
      if (step == 2) set_active(LeftLight, true);
      if (step == 1) set_active(RightLight, true);
      break;
    case 6:
      open_next(TasksArray_Level7, "TasksArray_Level7");
      if (step == 3) {
        set_active(gameplay::element(RustyCars, 2, "RustyCars"), false);
        set_active(gameplay::element(RustyCars, 3, "RustyCars"), true);
        finish_job("LevelComplete");
      } else if (step == 2 || step == 1) {
        set_active(gameplay::element(RustyCars, step - 1, "RustyCars"), false);
        set_active(gameplay::element(RustyCars, step, "RustyCars"), true);
      }
      set_flag("Spray", false);
      for (const ObjRef* p : {&PaintParticle2_Blue, &PaintParticle2_Blue_Boy, &PaintParticle4, &PaintParticle4_Boy})
        set_active(*p, false);
      break;
    case 7:
      LifeCar = false;
      set_flag("Weld", false);
      set_active(WeldingParticle, false);
      set_active(WeldingParticle_Boy, false);
      set_flag("Busy", false);
      set_active(CarLiftCam, false);
      if (!open_next(TasksArray_Level8, "TasksArray_Level8")) finish_job("LevelComplete");
      break;
    case 8:
      for (const auto& cam : CharactersCamWork) set_active(cam, false);
      set_flag("TireScrew", false);
      FaceZoneYaw(COL);
      if (step == 2) {
        set_suspension(Level9Car, platform::CarController::Wheel::RearLeft, 0.1f);
        set_objective("Open Car's Bonat");
      } else if (step == 1) {
        set_suspension(Level9Car, platform::CarController::Wheel::RearRight, 0.1f);
      }
      open_next(TasksArray_Level9, "TasksArray_Level9");
      break;
    case 9:
      set_flag("Spray", false);
      for (const ObjRef* o : {&PaintParticle2, &PaintParticle2_Boy, &Level10Car1}) set_active(*o, false);
      set_active(Level10Car2, true);
      engine().log().info("LevelComplete");
      LevelCompleteAfterTime();
      break;
    default:
      break;
  }
  RestorePlayerControls();
  ToolPicked = false;
}
