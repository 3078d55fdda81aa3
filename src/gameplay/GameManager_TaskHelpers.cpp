// What every repair step uses: the held copies on both models, the player's animation flags and
// states, the two sound sources, the controls pause and the delayed win.
#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/core/engine.h"

using gameplay::set_active;

platform::SceneObject* GameManager::conditioner_zone() const {
  return PlayerConditioner::instance ? PlayerConditioner::instance->COL.get() : nullptr;
}

// Every show or hide goes to the same slot of both models, so the held object shows on whichever
// model is playing.
void GameManager::show_tool(size_t slot, bool shown) {
  for (const ObjList* list : {&Character_Pickables_Tools1, &Character_Pickables_Tools2})
    set_active(gameplay::element(*list, static_cast<int>(slot), "Character_Pickables_Tools"), shown);
}

void GameManager::show_part(size_t slot, bool shown) {
  for (const ObjList* list : {&Character_Pickable_Objects1, &Character_Pickable_Objects2})
    set_active(gameplay::element(*list, static_cast<int>(slot), "Character_Pickable_Objects"), shown);
}

void GameManager::set_flag(const std::string& name, bool value) {
  if (PlayerAnim) PlayerAnim->SetBool(name, value);
}

void GameManager::play_state(const std::string& state) {
  if (PlayerAnim) PlayerAnim->Play(state);
}

void GameManager::play_single(const std::string& clip) {
  if (AudioPlayer1) AudioPlayer1->PlayOneShot(clip);
}

// Work sounds are paused on release and at completion, so a new one un-pauses the source.
void GameManager::play_work(const std::string& clip) {
  if (!AudioPlayer2) return;
  AudioPlayer2->PlayOneShot(clip);
  AudioPlayer2->UnPause();
}

void GameManager::pause_work() {
  if (AudioPlayer2) AudioPlayer2->Pause();
}

void GameManager::controls_off_for(double seconds) {
  Controls_Off();
  invoke("Controls_On", seconds);
}

void GameManager::complete_after(double seconds) {
  invoke("LevelComplete", seconds);
}

void GameManager::finish_job(const char* log_line) {
  set_objective("Task Complete");
  set_active(LevelDoneImg, true);
  if (log_line) engine().log().info(log_line);
  LevelCompleteAfterTime();
}
