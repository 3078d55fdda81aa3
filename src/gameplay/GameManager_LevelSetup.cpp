// The per-level set-up of the level start and the client dialogue that opens levels 0 to 2.
#include <array>

#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "presentation/TimelineController.h"
#include "shared/SettingsKeys.h"

using gameplay::set_active;

namespace {

enum class Lift { None, Level3, Level4 };

// What the set-up switches on for each level.
struct LevelRow {
  bool client;          // opens with a cutscene and the client dialogue
  Cutscene opening;     // client levels only
  Cutscene dialogue;    // client levels only
  int bystander_group;  // child of OtherDummy_Players
  Lift lift;
};

constexpr std::array<LevelRow, 10> kLevels{{
    {true, Cutscene::FirstCutscene, Cutscene::Dialouge, 0, Lift::None},
    {true, Cutscene::SecondCutscene, Cutscene::Dialouge2, 2, Lift::None},
    {true, Cutscene::ThirdCutscene, Cutscene::Dialouge3, 1, Lift::Level3},
    {false, {}, {}, 0, Lift::Level4},
    {false, {}, {}, 2, Lift::None},
    {false, {}, {}, 1, Lift::None},
    {false, {}, {}, 0, Lift::None},
    {false, {}, {}, 2, Lift::Level4},
    {false, {}, {}, 1, Lift::None},
    {false, {}, {}, 0, Lift::Level3},
}};

const LevelRow* level_row(int level) {
  return level >= 0 && level < static_cast<int>(kLevels.size()) ? &kLevels[static_cast<size_t>(level)] : nullptr;
}

}  // namespace

// "Activating the bystander of group g": the mechanic the player did not choose stands by.
void GameManager::activate_bystander(int group) {
  platform::SceneObject* g = OtherDummy_Players ? OtherDummy_Players->child(static_cast<size_t>(group)) : nullptr;
  gameplay::set_child_active(g, static_cast<size_t>(player_no), true);
}

void GameManager::LevelSetup() {
  const LevelRow* row = level_row(CurrentLevel);
  if (!row) {
    engine().log().error("GameManager: no set-up for level " + std::to_string(CurrentLevel));
    return;
  }
  if (row->client) {
    // The level group, the tools table and the countdown wait for the client dialogue.
    if (auto* tc = TimelineCntroller ? TimelineCntroller->get_component<TimelineController>() : nullptr) {
      tc->Cutscene = row->opening;
      tc->Play();
    }
    set_objective("Go talk to your client");
    activate_bystander(row->bystander_group);
  } else {
    set_active(level_group(), true);
    set_active(Obj, true);
    set_active(TableToolsCube, true);
    StartTime();
    set_active(GateColliders, true);
    set_active(EnteranceGateCollider, true);
  }
  if (CurrentLevel == 5) {
    // Level 5 needs no tool: the tools table neither offers its button nor shows on the mini-map.
    gameplay::set_collider_enabled(TableToolsCube, false);
    gameplay::set_child_active(TableToolsCube, 0, false);
    gameplay::clear_marker(TableToolsCube);
  }
  if (!row->client) activate_bystander(row->bystander_group);
  if (row->lift == Lift::Level3) set_active(CarLift_Level3, true);
  if (row->lift == Lift::Level4) set_active(CarLift_Level4, true);
}

// [SECTION] Client dialogue ----------------------------------------------------------------------

void GameManager::TurnOnAfterSceneObjects() {
  set_active(gameplay::element(AfterSceneObjects, CurrentLevel, "AfterSceneObjects"), true);
}

void GameManager::ClientInteraction() {
  if (PlayerConditioner* pc = PlayerConditioner::instance) COL = pc->COL;
  gameplay::set_collider_enabled(COL, false);
  gameplay::clear_marker(COL);
  gameplay::set_child_active(COL, 0, false);
  set_active(clientInteraction_btn, false);
  set_active(gameplay::element(actors, engine().store().get_int(SettingsKeys::CurrentCharacter), "actors"), true);
  auto* tc = TimelineCntroller ? TimelineCntroller->get_component<TimelineController>() : nullptr;
  if (!tc) {
    engine().log().error("GameManager: TimelineCntroller has no TimelineController; dialogue not played");
    return;
  }
  // In other levels the controller plays whatever cutscene it already holds.
  if (const LevelRow* row = level_row(CurrentLevel); row && row->client) tc->Cutscene = row->dialogue;
  tc->Play();
}

void GameManager::AfterClientInteraction() {
  set_active(blackscreenPanel, true);
  invoke("TurnBlackScreenOff", 2.0);
  set_active(gameplay::element(AfterSceneObjects, CurrentLevel, "AfterSceneObjects"), false);
  set_active(level_group(), true);
  set_active(TableToolsCube, true);
  if (Player && NewPosCube) {
    Player->set_position(NewPosCube->position());
    Player->set_rotation(NewPosCube->rotation());
  }
  if (CurrentLevel >= 0 && static_cast<size_t>(CurrentLevel) < ObjectivesArray.size())
    set_objective(ObjectivesArray[static_cast<size_t>(CurrentLevel)]);
}
