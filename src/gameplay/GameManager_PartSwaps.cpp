// The tap steps that swap or service single car parts: level 4 checks the rear lights, opens the
// bonnet and cools the engine; level 5 replaces the left door and mirror; level 8, after its
// suspension work, opens the bonnet and replaces the battery. Each press performs the step the
// level's counter names and moves its task array on.
#include "gameplay/GameManager.h"
#include "platform/assets/animator.h"
#include "platform/core/engine.h"

using gameplay::clear_marker;
using gameplay::set_active;
using gameplay::set_child_active;
using gameplay::set_collider_enabled;

namespace {
constexpr size_t kLeftDoorSlot = 6, kLeftMirrorSlot = 7, kBatterySlot = 9;
constexpr size_t kEngineSmoke = 5;  // child of level 4's group

platform::Animator* animator_of(const platform::Ref<platform::SceneObject>& o) {
  return o ? o->get_component<platform::Animator>() : nullptr;
}
}  // namespace

// [SECTION] Level 4: rear lights, bonnet, engine ------------------------------------------------

void GameManager::level4_step() {
  set_child_active(COL, 0, false);
  switch (LevelTaskDone) {
    case 0:
    case 1:
      // A light: it comes on 4.3 s later, and only then does the counter move. The zone stays
      // active with its collider off.
      play_single(ScrewClip);
      clear_marker(COL);
      play_state("Sit_Interact");
      set_collider_enabled(COL, false);
      set_child_active(COL, 0, false);
      AlignPlayerToZone(COL);
      invoke("TurnOnLights", 4.3);
      controls_off_for(2.5);
      break;
    case 2:
      if (auto* bonnet = animator_of(Bonet1)) bonnet->Play("OpenBonet");
      play_state("PickTool");
      AlignPlayerToZone(COL);
      set_active(gameplay::element(TasksArray_Level5, 2, "TasksArray_Level5"), false);
      LevelTaskDone = 3;
      set_active(gameplay::element(TasksArray_Level5, 3, "TasksArray_Level5"), true);
      controls_off_for(3.0);
      break;
    case 3:
      play_single(ScrewClip);
      play_state("Sit_Interact");
      invoke("TurnOffSmoke", 4.5);
      AlignPlayerToZone(COL);
      set_active(gameplay::element(TasksArray_Level5, 3, "TasksArray_Level5"), false);
      set_active(LevelDoneImg, true);
      engine().log().info("LevelComplete");
      set_objective("Task Complete");
      complete_after(7.0);
      controls_off_for(4.0);
      break;
    default:
      break;
  }
}

void GameManager::TurnOnLights() {
  if (LevelTaskDone == 1) {
    set_active(LeftLight, true);
    set_objective("Open bonat & Cool down the engine");
  } else if (LevelTaskDone == 0) {
    set_active(RightLight, true);
    set_objective("Check the left rear light");
  }
  LevelTaskDone += 1;
  set_active(gameplay::element(TasksArray_Level5, LevelTaskDone, "TasksArray_Level5"), true);
}

void GameManager::TurnOffSmoke() {
  set_child_active(level_group(), kEngineSmoke, false);
}

// [SECTION] Level 5: left door and mirror -----------------------------------------------------

void GameManager::level5_step() {
  AlignPlayerToZone(COL);
  clear_marker(COL);
  set_collider_enabled(COL, false);
  set_child_active(COL, 0, false);
  switch (LevelTaskDone) {
    case 0:
      set_flag("Holding", true);
      set_active(LeftDoorCar1, false);
      show_part(kLeftDoorSlot, true);
      set_objective("Place it on table");
      PickMirror();
      break;
    case 1:
      set_flag("Holding", false);
      set_active(LeftDoorCar2, true);
      show_part(kLeftDoorSlot, false);
      set_objective("Pickup new door");
      PickMirror();
      break;
    case 2:
      set_flag("Holding", true);
      set_active(LeftDoorCar3, false);
      show_part(kLeftDoorSlot, true);
      set_objective("Insert this new door into the car");
      PickMirror();
      break;
    case 3:
      set_flag("Holding", false);
      set_active(LeftDoorCar4, true);
      show_part(kLeftDoorSlot, false);
      set_objective("Pick a new left mirror");
      PickMirror();
      break;
    case 4:
      play_state("PickTool");
      invoke("PickMirror", 0.8);
      controls_off_for(2.5);
      set_objective("Insert this new left mirror");
      break;
    case 5:
      // The objective waits for PickMirror, which finishes the job.
      play_state("PickTool");
      invoke("PickMirror", 0.8);
      controls_off_for(2.5);
      break;
    default:
      break;
  }
}

// Advances level 5's counter; the mirror steps run it 0.8 s after the press.
void GameManager::PickMirror() {
  if (LevelTaskDone == 5) {
    set_active(LeftMirror2, true);
    show_part(kLeftMirrorSlot, false);
  } else if (LevelTaskDone == 4) {
    set_active(LeftMirror1, false);
    show_part(kLeftMirrorSlot, true);
  }
  set_collider_enabled(gameplay::element(TasksArray_Level6, LevelTaskDone, "TasksArray_Level6"), false);
  LevelTaskDone += 1;
  if (LevelTaskDone < static_cast<int>(TasksArray_Level6.size()))
    set_active(gameplay::element(TasksArray_Level6, LevelTaskDone, "TasksArray_Level6"), true);
  else
    finish_job("LevelComplete");
}

// [SECTION] Level 8: bonnet and battery -------------------------------------------------------

// Steps 0 and 1 are the long-press suspension work; the presses here are steps 2 to 6.
void GameManager::level8_step() {
  AlignPlayerToZone(COL);
  clear_marker(COL);
  switch (LevelTaskDone) {
    case 2: {
      if (auto* bonnet = animator_of(Bonet2)) bonnet->Play("Open");
      play_state("PickTool");
      platform::SceneObject* zone = gameplay::element(TasksArray_Level9, 2, "TasksArray_Level9");
      set_collider_enabled(zone, false);
      set_child_active(zone, 0, false);
      controls_off_for(3.0);
      set_objective("Lift battery");
      break;
    }
    case 3:
      set_flag("Holding", true);
      show_part(kBatterySlot, true);
      set_active(gameplay::element(Batteries, 1, "Batteries"), false);
      set_active(BatterySmoke1, false);
      set_active(BatterySmoke2, true);
      set_objective("Place it on the table");
      break;
    case 4:
      set_flag("Holding", false);
      show_part(kBatterySlot, false);
      set_active(gameplay::element(Batteries, 2, "Batteries"), true);
      set_active(BatterySmoke2, false);
      set_objective("Pick a new battery");
      break;
    case 5:
      // The new battery is carried without the old one's child 0.
      set_flag("Holding", true);
      show_part(kBatterySlot, true);
      for (const ObjList* list : {&Character_Pickable_Objects1, &Character_Pickable_Objects2})
        set_child_active(gameplay::element(*list, static_cast<int>(kBatterySlot), "Character_Pickable_Objects"), 0,
                         false);
      set_active(gameplay::element(Batteries, 3, "Batteries"), false);
      set_objective("Insert it into the car");
      break;
    case 6:
      set_flag("Holding", false);
      show_part(kBatterySlot, false);
      set_active(gameplay::element(Batteries, 1, "Batteries"), true);
      set_active(LevelDoneImg, true);
      set_objective("Task Complete");
      break;
    default:
      break;
  }
  platform::SceneObject* entry = gameplay::element(TasksArray_Level9, LevelTaskDone, "TasksArray_Level9");
  set_collider_enabled(entry, false);
  set_child_active(entry, 0, false);
  LevelTaskDone += 1;
  if (LevelTaskDone < static_cast<int>(TasksArray_Level9.size())) {
    set_active(gameplay::element(TasksArray_Level9, LevelTaskDone, "TasksArray_Level9"), true);
  } else {
    engine().log().info("Level Complete");
    LevelCompleteAfterTime();
  }
}
