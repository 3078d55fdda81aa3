// The action button: every tap at the car goes through ActionBtn, which routes by level and
// progress to one step. Here too are the tap steps of level 1 (paint), level 2 after the rims
// (exhaust, door, seat) and level 9 after the tyres (door and bonnet).
#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/assets/animator.h"
#include "platform/core/engine.h"

using gameplay::clear_marker;
using gameplay::set_active;
using gameplay::set_child_active;
using gameplay::set_collider_enabled;

// Part slots of the objects carried in these steps.
namespace {
constexpr size_t kExhaustSlot = 0, kSeatSlot = 3, kRightDoorSlot = 4, kBonnetSlot = 5;
constexpr size_t kWeldGunToolSlot = 3;
// Children of level 2's group that the exhaust, door and seat steps switch on.
constexpr size_t kExhaustMount = 9, kDoorZone = 10, kSeatZone = 11, kSeatPlace = 12;
}  // namespace

// The first matching row runs; a press that matches nothing has only hidden the button.
void GameManager::ActionBtn() {
  COL = conditioner_zone();
  set_active(actionbtn, false);
  switch (CurrentLevel) {
    case 0:
      if (LevelTaskDone == 0) {
        lift_step();
      } else if (UnscrewCounter <= 3) {
        if (ToolPicked) unscrew_step();
      } else if (TyreCounter < 4) {
        level0_old_tyre();
      } else if (NewTyresCounter <= 3) {
        level0_new_tyre();
      }
      break;
    case 1:
      paint_one_side();
      break;
    case 2:
      if (LevelTaskDone == 0 && !CarLiftUpDone) {
        lift_step();
      } else if (LevelTaskDone == 0 && ScrewCounter <= 3) {
        if (ToolPicked) unscrew_step();
      } else if (LevelTaskDone == 0 && TyreCounter < 4) {
        old_part_step();
      } else if (LevelTaskDone == 0 && NewTyresCounter <= 3) {
        new_part_step();
      } else if (LevelTaskDone == 1) {
        exhaust_step();
      } else if (LevelTaskDone == 2) {
        door_and_seat_step();
      }
      break;
    case 4:
      level4_step();
      break;
    case 5:
      level5_step();
      break;
    case 8:
      level8_step();
      break;
    case 9:
      if (!CarLiftUpDone) {
        lift_step();
      } else if (ScrewCounter < 4) {
        unscrew_step();
      } else if (TyreCounter < 4) {
        old_part_step();
      } else if (NewTyresCounter < 4) {
        new_part_step();
      } else {
        door_and_bonnet_step();
      }
      break;
    default:  // levels 3, 6 and 7 have no tap steps
      break;
  }
}

// [SECTION] Level 1: paint one side ------------------------------------------------------------

void GameManager::paint_one_side() {
  clear_marker(COL);
  set_collider_enabled(COL, false);
  set_child_active(COL, 0, false);
  AlignPlayerToZone(COL);
  play_state("PaintOneTime");
  play_single(SprayClip);
  if (AudioPlayer1) AudioPlayer1->UnPause();
  set_active(PaintParticle2, true);
  set_active(PaintParticle2_Boy, true);
  LevelTaskDone += 1;
  if (LevelTaskDone < static_cast<int>(TasksArray_Level2.size())) {
    set_active(gameplay::element(TasksArray_Level2, LevelTaskDone, "TasksArray_Level2"), true);
  } else {
    engine().log().info("Level Complete");
    set_objective("Task Complete");
    set_active(LevelDoneImg, true);
    complete_after(6.0);
  }
  controls_off_for(2.5);
  invoke("PaintOn", 3.5);
}

// Reads the counter when it runs: two sides painted within 3.5 s both show the later state. Every
// earlier state is hidden, not only the one before, so a quick second side leaves no stale model.
void GameManager::PaintOn() {
  for (int k = 0; k < LevelTaskDone && k < static_cast<int>(Level2Cars.size()); ++k)
    set_active(Level2Cars[static_cast<size_t>(k)], false);
  set_active(gameplay::element(Level2Cars, LevelTaskDone, "Level2Cars"), true);
  set_active(PaintParticle2, false);
  set_active(PaintParticle2_Boy, false);
  if (AudioPlayer1) AudioPlayer1->Pause();
}

// [SECTION] Level 2: exhaust, door and seat ---------------------------------------------------

void GameManager::exhaust_step() {
  if (!ObjectPicked) {
    // Take the new exhaust.
    set_collider_enabled(COL, false);
    play_state("PickTool");
    AlignPlayerToZone(COL);
    invoke("PickExhaust", 0.5);
  } else {
    // Fit it at the mount.
    COL = conditioner_zone();
    set_collider_enabled(COL, false);
    AlignPlayerToZone(COL);
    play_state("StartLiftNewTyre");
    invoke("PickExhaust", 0.65);
  }
  controls_off_for(2.0);
}

void GameManager::PickExhaust() {
  if (!ObjectPicked) {
    ObjectPicked = true;
    set_child_active(COL, 0, false);
    set_child_active(COL, 1, false);
    show_part(kExhaustSlot, true);
    set_child_active(level_group(), kExhaustMount, true);
    set_objective("Insert exhaust into the car");
    // The car comes down while the player carries the exhaust round to it.
    LiftCarDownOneTime = true;
    invoke("LiftCarDOWN", 1.15);
  } else {
    ObjectPicked = false;
    show_part(kExhaustSlot, false);
    set_child_active(COL, 0, true);
    set_child_active(COL, 1, false);
    LevelTaskDone += 1;
    set_child_active(level_group(), kDoorZone, true);
    set_objective("Open Car's door");
  }
}

void GameManager::door_and_seat_step() {
  COL = conditioner_zone();
  set_collider_enabled(COL, false);
  AlignPlayerToZone(COL);
  if (ObjectPicked) {
    // The seat is carried: fit it.
    set_child_active(COL, 0, true);
    set_flag("Holding", false);
    ObjectPicked = false;
    show_part(kSeatSlot, false);
    set_child_active(COL, 1, false);
    finish_job(nullptr);
    return;
  }
  auto* door = CarDoor ? CarDoor->get_component<platform::Animator>() : nullptr;
  if (door && door->current_state() == "DoorIdle") {
    // Door closed: open it and offer the seat.
    set_child_active(level_group(), kSeatZone, true);
    set_child_active(COL, 0, false);
    invoke("OpenDoorwithDelay", 0.4);
    play_state("OpenCarDoor");
    set_objective("Pick a new Seat");
    controls_off_for(2.5);
  } else {
    // Door open: take the seat.
    set_child_active(COL, 0, false);
    set_flag("Holding", true);
    show_part(kSeatSlot, true);
    ObjectPicked = true;
    set_child_active(level_group(), kSeatPlace, true);
    set_child_active(COL, 1, false);
    set_objective("Insert this seat into car");
  }
}

// The engine's animation controller has no transition graph, so the door's controller state is
// moved to "DoorOpen" alongside the trigger; the seat step reads that state.
void GameManager::OpenDoorwithDelay() {
  auto* door = CarDoor ? CarDoor->get_component<platform::Animator>() : nullptr;
  if (!door) return;
  door->SetTrigger("DoorOpenNow");
  door->Play("DoorOpen");
}

// [SECTION] Level 9: door and bonnet ----------------------------------------------------------

// The door and bonnet are carried without ObjectPicked, and the controls stay on.
void GameManager::door_and_bonnet_step() {
  AlignPlayerToZone(COL);
  clear_marker(COL);
  switch (LevelTaskDone) {
    case 0:
      set_child_active(COL, 0, false);
      set_child_active(COL, 1, false);
      show_part(kRightDoorSlot, true);
      set_flag("Holding", true);
      set_objective("Insert this door into car");
      break;
    case 1:
      show_part(kRightDoorSlot, false);
      set_active(RightDoor, true);
      set_flag("Holding", false);
      set_child_active(COL, 0, false);
      set_objective("Pick a new bonat");
      break;
    case 2:
      set_child_active(COL, 0, false);
      show_part(kBonnetSlot, true);
      set_flag("Holding", true);
      set_child_active(COL, 1, false);
      set_objective("Insert bonat into car");
      break;
    case 3:
      // The tools table takes over: the paint gun comes next, so the tools button must answer.
      show_part(kBonnetSlot, false);
      set_active(Bonet, true);
      set_flag("Holding", false);
      ToolPicked = false;
      show_tool(kWeldGunToolSlot, false);
      set_active(Screwdriver_Table, true);
      set_child_active(COL, 0, false);
      set_child_active(TableToolsCube, 0, true);
      set_objective("Pick paint gun from the tools box");
      break;
    default:
      break;
  }
  platform::SceneObject* entry = gameplay::element(TasksArray_Level10, LevelTaskDone, "TasksArray_Level10");
  set_collider_enabled(entry, false);
  set_child_active(entry, 0, false);
  LevelTaskDone += 1;
  if (LevelTaskDone < static_cast<int>(TasksArray_Level10.size()))
    set_active(gameplay::element(TasksArray_Level10, LevelTaskDone, "TasksArray_Level10"), true);
}
