// Car motion and the wheel jobs of levels 0, 2 and 9: lift the car, unscrew four wheels, carry the
// four old parts to their drop places, then fetch and fit four new ones.
//
// Child paths below the level group. Level 0: 0 the car, 0/1/i wheel i (0/1/i/0 its removal zone),
// 0/2/i mount zone of new tyre i (0/2/i/0 the tyre fitted), 1/i drop place i, 2/i new tyre i lying
// ready (2/i/0 its pick zone). Levels 2 and 9: 1/i wheel i (1/i/0 removal zone), 2/i drop place i,
// 4/i mount zone (4/i/0 fitted), 5/i new part lying ready (5/i/0 pick zone).
#include "gameplay/GameManager.h"
#include "platform/core/engine.h"

using gameplay::clear_marker;
using gameplay::set_active;
using gameplay::set_child_active;
using gameplay::set_collider_enabled;
using gameplay::set_mesh_enabled;

namespace {

// Distances per physics step, in scene units: the motion is tied to the step, not to seconds.
constexpr float kLevel3CarStep = 0.0115f;
constexpr float kLongPressCarStep = 0.0117f;
constexpr float kLiftStep = 0.013f;
constexpr double kLiftSeconds = 1.15;

constexpr size_t kWrenchToolSlot = 0;
constexpr size_t kOldRimSlot = 1, kNewRimSlot = 2, kTyreSlot = 8;

size_t index_of(const platform::SceneObject* o) {
  return o ? static_cast<size_t>(o->sibling_index()) : 0;
}

void move_up(platform::SceneObject* car, float distance) {
  if (car) car->translate({0, distance, 0}, platform::Space::Self);
}

}  // namespace

platform::SceneObject* GameManager::wheel_path(std::initializer_list<size_t> path) const {
  return gameplay::child_at(level_group(), path);
}

// [SECTION] Car motion -------------------------------------------------------------------------

void GameManager::fixed_update() {
  platform::SceneObject* long_press_car = CurrentLevel == 3 ? Car.get() : Car2.get();
  const float step = CurrentLevel == 3 ? kLevel3CarStep : kLongPressCarStep;
  if (LifeCar)
    move_up(long_press_car, step);
  else if (LiftCarDown)
    move_up(long_press_car, -step);

  if (!LiftCarUpOneTime && !LiftCarDownOneTime) return;
  platform::SceneObject* lifted = gameplay::element(LevelLiftingCars, CurrentLevel, "LevelLiftingCars");
  move_up(lifted, LiftCarUpOneTime ? kLiftStep : -kLiftStep);
}

// [SECTION] Lift -------------------------------------------------------------------------------

void GameManager::start_lift() {
  set_active(CarLiftCam, true);
  LiftCarUpOneTime = true;
  invoke("LiftCarUP", kLiftSeconds);
}

void GameManager::lift_step() {
  if (CurrentLevel == 0) {
    set_collider_enabled(COL, false);
    set_child_active(COL, 0, false);
    start_lift();
    LevelTaskDone = 1;
    clear_marker(COL);
    play_single(LiftClip);
    return;
  }
  clear_marker(COL);
  set_collider_enabled(COL, false);
  set_child_active(COL, 0, false);
  start_lift();
  CarLiftUpDone = true;
  if (CurrentLevel == 2) {
    play_single(LiftClip);
    set_objective("Unscrew all the Rims");
  }
}

void GameManager::LiftCarUP() {
  LiftCarUpOneTime = false;
  set_active(CarLiftCam, false);
  set_active(WrenchWork_Level1, true);
  set_active(WrenchWork_Level2, true);
  set_active(WrenchWork_Level3, true);
  if (CurrentLevel == 0 || CurrentLevel == 9) set_objective("Unscrew the car Tyres");
}

void GameManager::LiftCarDOWN() {
  LiftCarDownOneTime = false;
}

// [SECTION] Unscrew ----------------------------------------------------------------------------

void GameManager::unscrew_step() {
  if (CurrentLevel == 0) {
    set_child_active(COL, 0, false);
    clear_marker(COL);
    UnScrewTyres();
    play_single(ScrewClip);
    return;
  }
  if (ToolPicked) {
    clear_marker(COL);
    set_child_active(COL, 0, false);
    ScrewTyres();
    play_single(ScrewClip);
  }
  // Level 9 overrides the objective ScrewTyres set in between.
  if (CurrentLevel == 9)
    set_objective(ScrewCounter >= 4 ? "Remove car Tyre and place it on table" : "Unscrew the car Tyres");
}

void GameManager::UnScrewTyres() {
  play_state("UnscrewTire");
  set_collider_enabled(COL, false);
  set_child_active(COL, 0, false);
  AlignPlayerToZone(COL);
  UnscrewCounter += 1;
  if (UnscrewCounter == 4) {
    // The wrench goes back to the table; ToolPicked stays true so the next zones still answer.
    set_active(Wrench_Table, true);
    show_tool(kWrenchToolSlot, false);
    invoke("TurnOnTireRemovalColliders", 7.0);
    set_objective("Remove all the tires one by one");
  }
  controls_off_for(2.5);
}

void GameManager::ScrewTyres() {
  play_state("UnscrewTire");
  set_collider_enabled(COL, false);
  AlignPlayerToZone(COL);
  ScrewCounter += 1;
  if (ScrewCounter == 4) {
    set_active(Wrench_Table, true);
    show_tool(kWrenchToolSlot, false);
    invoke("TurnOnRimRemoveCollider", 7.0);
    set_objective(CurrentLevel == 2 ? "Remove all the rims" : "Remove all the tires");
  }
  controls_off_for(2.5);
}

void GameManager::TurnOnTireRemovalColliders() {
  for (size_t i = 0; i < 4; ++i) set_active(wheel_path({0, 1, i, 0}), true);
}

void GameManager::TurnOnRimRemoveCollider() {
  for (size_t i = 0; i < 4; ++i) set_active(wheel_path({1, i, 0}), true);
}

// [SECTION] Level 0: tyres in the dispatcher ---------------------------------------------------

void GameManager::level0_old_tyre() {
  set_collider_enabled(COL, false);
  clear_marker(COL);
  if (!ObjectPicked) {
    // At a removal zone: the tyre leaves its wheel, and the wheel's drop place opens.
    platform::SceneObject* wheel = COL ? COL->parent() : nullptr;
    set_child_active(COL, 0, false);
    AlignPlayerToZone(COL);
    set_flag("Holding", true);
    set_mesh_enabled(wheel, false);
    set_active(wheel_path({1, index_of(wheel)}), true);
    show_part(kTyreSlot, true);
    ObjectPicked = true;
    return;
  }
  // At a drop place.
  set_child_active(COL, 0, true);
  set_child_active(COL, 1, false);
  AlignPlayerToZone(COL);
  set_flag("Holding", false);
  show_part(kTyreSlot, false);
  ObjectPicked = false;
  TyreCounter += 1;
  if (TyreCounter == 4) {
    set_active(wheel_path({2, static_cast<size_t>(NewTyresCounter), 0}), true);
    set_objective("Insert new tires");
  }
  controls_off_for(2.5);
}

void GameManager::level0_new_tyre() {
  set_collider_enabled(COL, false);
  clear_marker(COL);
  if (!ObjectPicked) {
    set_child_active(COL, 0, false);
    play_state("StartLift");
    invoke("PicknewTire", 1.0);
    AlignPlayerToZone(COL);
    controls_off_for(2.5);
    return;
  }
  // At the mount zone: fit it. New tyres come in the fixed order 0 to 3.
  set_child_active(COL, 1, false);
  set_flag("Holding", false);
  AlignPlayerToZone(COL);
  const auto n = static_cast<size_t>(NewTyresCounter);
  set_active(wheel_path({0, 2, n, 0}), true);
  show_part(kTyreSlot, false);
  ObjectPicked = false;
  NewTyresCounter += 1;
  if (NewTyresCounter < 4) {
    set_active(wheel_path({2, static_cast<size_t>(NewTyresCounter), 0}), true);
  } else {
    // The last tyre wins without "Task Complete" or the job-done picture.
    engine().log().info("LevelCompleted");
    LevelCompleteAfterTime();
  }
}

void GameManager::PicknewTire() {
  platform::SceneObject* lying = COL ? COL->parent() : nullptr;
  set_flag("Holding", true);
  set_collider_enabled(lying, false);
  set_mesh_enabled(lying, false);
  set_child_active(COL, 0, false);
  set_active(wheel_path({0, 2, static_cast<size_t>(NewTyresCounter)}), true);
  show_part(kTyreSlot, true);
  ObjectPicked = true;
}

// [SECTION] Levels 2 and 9: old and new parts ---------------------------------------------------

void GameManager::old_part_step() {
  clear_marker(COL);
  set_collider_enabled(COL, false);
  RemoveTyre();
  if (CurrentLevel == 9) set_objective("Remove car Tyre and place it on table");
}

void GameManager::RemoveTyre() {
  if (!ObjectPicked) {
    set_child_active(COL, 0, false);
    AlignPlayerToZone(COL);
    StartLifting();
  } else {
    set_child_active(COL, 1, false);
    AlignPlayerToZone(COL);
    invoke("StartLifting", 0.8);
  }
}

void GameManager::StartLifting() {
  if (!ObjectPicked) {
    // Take the old part off wheel i; drop place i opens for it.
    platform::SceneObject* wheel = COL ? COL->parent() : nullptr;
    set_flag("Holding", true);
    if (CurrentLevel == 2)
      set_child_active(wheel, 1, false);  // the rim
    else
      set_mesh_enabled(wheel, false);
    set_active(wheel_path({2, index_of(wheel)}), true);
    show_part(CurrentLevel == 2 ? kOldRimSlot : kTyreSlot, true);
    ObjectPicked = true;
    return;
  }
  // Put it down at the drop place standing in COL.
  platform::SceneObject* place = wheel_path({2, index_of(COL.get())});
  set_flag("Holding", false);
  set_collider_enabled(place, false);
  set_child_active(place, 0, true);
  for (size_t slot : {kTyreSlot, kOldRimSlot, kNewRimSlot}) show_part(slot, false);
  ObjectPicked = false;
  TyreCounter += 1;
  if (TyreCounter == 4) {
    set_active(wheel_path({5, static_cast<size_t>(NewTyresCounter), 0}), true);
    set_objective("Insert new tires");
  }
}

void GameManager::new_part_step() {
  clear_marker(COL);
  set_collider_enabled(COL, false);
  InsertNewTyres();
  controls_off_for(2.5);
}

void GameManager::InsertNewTyres() {
  if (!ObjectPicked) {
    set_child_active(COL, 0, false);
    play_state("StartLift");
    AlignPlayerToZone(COL);
    invoke("StartLiftingNewTyres", 1.2);
  } else {
    set_child_active(COL, 1, false);
    set_flag("Holding", false);
    AlignPlayerToZone(COL);
    StartLiftingNewTyres();
  }
}

void GameManager::StartLiftingNewTyres() {
  const auto n = static_cast<size_t>(NewTyresCounter);
  if (!ObjectPicked) {
    // Take new part n; its mount zone opens.
    platform::SceneObject* lying = COL ? COL->parent() : nullptr;
    set_flag("Holding", true);
    if (CurrentLevel == 2)
      set_collider_enabled(lying ? lying->child(1) : nullptr, false);
    else
      set_collider_enabled(lying, false);
    set_active(wheel_path({5, n}), false);
    set_active(wheel_path({4, n}), true);
    show_part(CurrentLevel == 2 ? kNewRimSlot : kTyreSlot, true);
    ObjectPicked = true;
    return;
  }
  // Fit it.
  set_flag("Holding", false);
  set_active(wheel_path({4, n, 0}), true);
  for (size_t slot : {kTyreSlot, kOldRimSlot, kNewRimSlot}) show_part(slot, false);
  ObjectPicked = false;
  NewTyresCounter += 1;
  if (NewTyresCounter < 4) {
    set_active(wheel_path({5, static_cast<size_t>(NewTyresCounter), 0}), true);
    return;
  }
  if (CurrentLevel == 2) {
    LevelTaskDone += 1;
    set_active(wheel_path({8}), true);  // the exhaust zone
    set_objective("Pick a new exhaust");
    return;
  }
  // Level 9: the drop places with the old tyres leave the level group, keeping their place.
  if (platform::SceneObject* drops = wheel_path({2})) drops->set_parent(nullptr, true);
  set_active(gameplay::element(TasksArray_Level10, LevelTaskDone, "TasksArray_Level10"), true);
  engine().log().info("TyreTaskCompleted");
  set_objective("Pick the new door");
  LiftCarDownOneTime = true;
  invoke("LiftCarDOWN", kLiftSeconds);
}
