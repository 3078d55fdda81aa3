// The level run: reflection for the scene, level start, countdown, win and loss, dialog buttons.
#include "gameplay/GameManager.h"

#include "ads/AddsCalling.h"
#include "analytics/GoogleAnalytics.h"
#include "platform/assets/mesh_primitive.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/services/device.h"
#include "platform/services/settings_store.h"
#include "platform/ui/map_marker.h"
#include "shared/SettingsKeys.h"

// Runs one level from spawn to win or loss. start reads the chosen level and character from the
// settings store, places the player, fills the texts and the clock, then hands over to LevelSetup.
// StartTime keeps the clock going by scheduling itself by name until it reads exactly 0. Winning
// and losing both stop time and open a dialog, and the buttons that resume play or load a scene
// set time back to 1. The choice of the next level travels through the settings store, because
// each level is a fresh load of the same scene. The gameplay helpers are shared with the task
// steps and accept null objects.
GameManager* GameManager::instance = nullptr;

// [SECTION] Reflection ---------------------------------------------------------------------------

void GameManager::reflect(platform::TypeBuilder<GameManager>& t) {
  using G = GameManager;
  // Level run.
  t.field("Player", &G::Player).field("PlayerAnim", &G::PlayerAnim).field("Characters", &G::Characters);
  t.field("CharactersAvatars", &G::CharactersAvatars).field("spawnPos", &G::spawnPos);
  // start overwrites both from the settings store, so values given through reflection last only
  // until then.
  t.field("CurrentLevel", &G::CurrentLevel).field("player_no", &G::player_no);
  t.field("ObjectiveText", &G::ObjectiveText).field("ObjectivesArray", &G::ObjectivesArray);
  // A TotalTime given through reflection is a fallback: start replaces it whenever LevelTimeSlot
  // has an entry for the level.
  t.field("TimeText", &G::TimeText).field("time", &G::time).field("TotalTime", &G::TotalTime);
  t.field("LevelTimeSlot", &G::LevelTimeSlot);
  t.field("PauseDialog", &G::PauseDialog).field("GameWinDialog", &G::GameWinDialog);
  t.field("GameLoseDialog", &G::GameLoseDialog).field("ExitDialog", &G::ExitDialog);
  t.field("earningText", &G::earningText).field("LevelDoneImg", &G::LevelDoneImg);
  t.field("blackscreenPanel", &G::blackscreenPanel).field("GateColliders", &G::GateColliders);
  t.field("runbtn", &G::runbtn).field("pausebtn", &G::pausebtn);
  t.field("joystickbase", &G::joystickbase).field("joystickball", &G::joystickball);
  // Level catalogue.
  t.field("LevelObjects", &G::LevelObjects).field("OtherDummy_Players", &G::OtherDummy_Players);
  // The string is the name reflection exposes, so changing the spelling here alone would part the
  // field from scene data that uses it.
  t.field("TimelineCntroller", &G::TimelineCntroller).field("Obj", &G::Obj);
  t.field("TableToolsCube", &G::TableToolsCube).field("EnteranceGateCollider", &G::EnteranceGateCollider);
  t.field("CarLift_Level3", &G::CarLift_Level3).field("CarLift_Level4", &G::CarLift_Level4);
  t.field("Level1LiftCube", &G::Level1LiftCube).field("WrenchWork_Level1", &G::WrenchWork_Level1);
  t.field("WrenchWork_Level2", &G::WrenchWork_Level2).field("WrenchWork_Level3", &G::WrenchWork_Level3);
  t.field("LevelLiftingCars", &G::LevelLiftingCars);
  t.field("TasksArray_Level2", &G::TasksArray_Level2).field("TasksArray_Level4", &G::TasksArray_Level4);
  t.field("TasksArray_Level5", &G::TasksArray_Level5).field("TasksArray_Level6", &G::TasksArray_Level6);
  t.field("TasksArray_Level7", &G::TasksArray_Level7).field("TasksArray_Level8", &G::TasksArray_Level8);
  t.field("TasksArray_Level9", &G::TasksArray_Level9).field("TasksArray_Level10", &G::TasksArray_Level10);
  t.field("Level2Cars", &G::Level2Cars).field("CarDoor", &G::CarDoor);
  t.field("Car", &G::Car).field("Car2", &G::Car2);
  t.field("Level4Car1", &G::Level4Car1).field("Level4Car2", &G::Level4Car2).field("Level4Car3", &G::Level4Car3);
  t.field("CarLiftCam", &G::CarLiftCam).field("RightLight", &G::RightLight).field("LeftLight", &G::LeftLight);
  t.field("Bonet1", &G::Bonet1).field("Bonet2", &G::Bonet2);
  t.field("LeftDoorCar1", &G::LeftDoorCar1).field("LeftDoorCar2", &G::LeftDoorCar2);
  t.field("LeftDoorCar3", &G::LeftDoorCar3).field("LeftDoorCar4", &G::LeftDoorCar4);
  t.field("LeftMirror1", &G::LeftMirror1).field("LeftMirror2", &G::LeftMirror2);
  t.field("RustyCars", &G::RustyCars).field("Level9Car", &G::Level9Car).field("Batteries", &G::Batteries);
  t.field("BatterySmoke1", &G::BatterySmoke1).field("BatterySmoke2", &G::BatterySmoke2);
  t.field("RightDoor", &G::RightDoor).field("Bonet", &G::Bonet);
  t.field("Level10Car1", &G::Level10Car1).field("Level10Car2", &G::Level10Car2);
  t.field("Character_Pickables_Tools1", &G::Character_Pickables_Tools1);
  t.field("Character_Pickables_Tools2", &G::Character_Pickables_Tools2);
  t.field("Character_Pickable_Objects1", &G::Character_Pickable_Objects1);
  t.field("Character_Pickable_Objects2", &G::Character_Pickable_Objects2);
  t.field("Wrench_Table", &G::Wrench_Table).field("PaintGun_Table", &G::PaintGun_Table);
  t.field("WeldGun_Table", &G::WeldGun_Table).field("Screwdriver_Table", &G::Screwdriver_Table);
  t.field("PainParticle", &G::PainParticle).field("PaintParticle2", &G::PaintParticle2);
  t.field("PaintParticle2_Boy", &G::PaintParticle2_Boy).field("PaintParticle2_Blue", &G::PaintParticle2_Blue);
  t.field("PaintParticle2_Blue_Boy", &G::PaintParticle2_Blue_Boy);
  t.field("PaintParticle3", &G::PaintParticle3).field("PaintParticle3_Boy", &G::PaintParticle3_Boy);
  t.field("PaintParticle4", &G::PaintParticle4).field("PaintParticle4_Boy", &G::PaintParticle4_Boy);
  t.field("WeldingParticle", &G::WeldingParticle).field("WeldingParticle_Boy", &G::WeldingParticle_Boy);
  t.field("CharactersCamWork", &G::CharactersCamWork);
  t.field("AudioPlayer1", &G::AudioPlayer1).field("AudioPlayer2", &G::AudioPlayer2);
  t.field("SprayClip", &G::SprayClip).field("WeldingClip", &G::WeldingClip);
  t.field("ScrewClip", &G::ScrewClip).field("LiftClip", &G::LiftClip);
  t.field("actors", &G::actors).field("AfterSceneObjects", &G::AfterSceneObjects);
  t.field("NewPosCube", &G::NewPosCube);
  // Play screen.
  t.field("actionbtn", &G::actionbtn).field("toolsbtn", &G::toolsbtn).field("ToolsPanel", &G::ToolsPanel);
  t.field("longInteractbtn", &G::longInteractbtn).field("LongSlider", &G::LongSlider);
  t.field("clientInteraction_btn", &G::clientInteraction_btn);
  // Progress state.
  t.field("LevelTaskDone", &G::LevelTaskDone).field("ObjectPicked", &G::ObjectPicked);
  t.field("ToolPicked", &G::ToolPicked).field("currentTool", &G::currentTool);
  t.field("longInteract", &G::longInteract).field("LifeCar", &G::LifeCar);
  t.field("LiftCarDown", &G::LiftCarDown).field("CarOriginalPos", &G::CarOriginalPos);
  t.field("LiftCarUpOneTime", &G::LiftCarUpOneTime).field("LiftCarDownOneTime", &G::LiftCarDownOneTime);
  t.field("CarLiftUpDone", &G::CarLiftUpDone);
  t.field("UnscrewCounter", &G::UnscrewCounter).field("ScrewCounter", &G::ScrewCounter);
  t.field("TyreCounter", &G::TyreCounter).field("NewTyresCounter", &G::NewTyresCounter);
  t.field("COL", &G::COL);

  // StartTime, LevelComplete and LevelFailed are also scheduled with invoke under these same
  // strings. A rename must change the string here and in the invoke call together, as the compiler
  // checks neither.
  t.op("StartTime", &G::StartTime).op("TurnBlackScreenOff", &G::TurnBlackScreenOff);
  t.op("LevelCompleteAfterTime", &G::LevelCompleteAfterTime).op("LevelComplete", &G::LevelComplete);
  t.op("LevelFailedAfterTime", &G::LevelFailedAfterTime).op("LevelFailed", &G::LevelFailed);
  t.op("TwoX_Earn", &G::TwoX_Earn).op("PauseButton", &G::PauseButton).op("ResumeButton", &G::ResumeButton);
  t.op("RestartButton", &G::RestartButton).op("NextButton", &G::NextButton).op("HomeButton", &G::HomeButton);
  t.op("YesButton", &G::YesButton).op("NoButton", &G::NoButton).op("rate", &G::rate);
  t.op("UIStatus", &G::UIStatus);
  t.op("Controls_Off", &G::Controls_Off).op("Controls_On", &G::Controls_On);
  t.op("RestorePlayerControls", &G::RestorePlayerControls).op("RunOn", &G::RunOn).op("RunOff", &G::RunOff);
  t.op("AlignPlayerToZone", &G::AlignPlayerToZone).op("FaceZoneYaw", &G::FaceZoneYaw);
  t.op("ClientInteraction", &G::ClientInteraction).op("AfterClientInteraction", &G::AfterClientInteraction);
  t.op("TurnOnAfterSceneObjects", &G::TurnOnAfterSceneObjects);
  // Repair tasks: the buttons' operations and every step scheduled by name.
  t.op("ActionBtn", &G::ActionBtn).op("PaintOn", &G::PaintOn).op("PickExhaust", &G::PickExhaust);
  t.op("OpenDoorwithDelay", &G::OpenDoorwithDelay);
  t.op("ToolsMethods", &G::ToolsMethods).op("ToolMethodHelper", &G::ToolMethodHelper).op("PickTool", &G::PickTool);
  t.op("TurnOffCol", &G::TurnOffCol).op("LongInteractOn", &G::LongInteractOn);
  t.op("LongInteractOff", &G::LongInteractOff).op("TurnOffTempCam", &G::TurnOffTempCam);
  t.op("LiftCarUP", &G::LiftCarUP).op("LiftCarDOWN", &G::LiftCarDOWN);
  t.op("UnScrewTyres", &G::UnScrewTyres).op("ScrewTyres", &G::ScrewTyres).op("RemoveTyre", &G::RemoveTyre);
  t.op("InsertNewTyres", &G::InsertNewTyres).op("StartLifting", &G::StartLifting);
  t.op("StartLiftingNewTyres", &G::StartLiftingNewTyres).op("PicknewTire", &G::PicknewTire);
  t.op("TurnOnTireRemovalColliders", &G::TurnOnTireRemovalColliders);
  t.op("TurnOnRimRemoveCollider", &G::TurnOnRimRemoveCollider);
  t.op("TurnOnLights", &G::TurnOnLights).op("TurnOffSmoke", &G::TurnOffSmoke).op("PickMirror", &G::PickMirror);
}
TORVANE_REGISTER(GameManager)

namespace {

// C++ division truncates toward zero and the remainder takes the dividend's sign, which is exactly
// how the label reads: 65 -> "1:5", -1 -> "0:-1".
std::string countdown_label(int seconds_left) {
  return std::to_string(seconds_left / 60) + ":" + std::to_string(seconds_left % 60);
}

// Reads the dialog's own flag, not its parents', and an empty reference counts as closed. Code
// that opens a dialog therefore has to test the reference as well as !is_open.
bool is_open(const platform::Ref<platform::SceneObject>& dialog) {
  return dialog && dialog->active_self();
}

// Looks up a per-level or per-character table and returns a pointer into the vector itself, so use
// it before the list can change size. A negative or too large index gives nullptr and a log line
// such as "GameManager.LevelTimeSlot has no entry 12"; callers then skip their step and start
// carries on.
template <class T>
const T* entry(platform::Engine& e, const std::vector<T>& list, int index, const char* field) {
  if (index >= 0 && static_cast<size_t>(index) < list.size()) return &list[static_cast<size_t>(index)];
  e.log().error("GameManager." + std::string(field) + " has no entry " + std::to_string(index));
  return nullptr;
}

}  // namespace

// [SECTION] Helpers ------------------------------------------------------------------------------

namespace gameplay {

// Null is accepted on purpose: callers pass the results of element() and child() straight in
// without a test.
void set_active(platform::SceneObject* o, bool active) {
  if (o) o->set_active(active);
}

// The component is disabled, not removed, and a zone without one is left as it is.
void clear_marker(platform::SceneObject* zone) {
  if (!zone) return;
  if (auto* m = zone->get_component<platform::MapMarker>()) m->set_enabled(false);
}

// A zone whose trigger is off has been used: nothing of it stays on the floor or on the mini-map.
void set_collider_enabled(platform::SceneObject* zone, bool enabled) {
  if (!zone) return;
  auto* c = zone->get_component<platform::BoxCollider>();
  // Without a BoxCollider nothing else of the object is touched, its marker included.
  if (!c) return;
  c->set_enabled(enabled);
  // For a solid collider the switch ends here: its mesh, indicator and marker stay as they were.
  // Only triggers count as zones.
  if (!c->isTrigger) return;
  // Only a glowing patch follows the trigger; a mesh without glow keeps its state.
  if (auto* patch = zone->get_component<platform::MeshPrimitive>(); patch && patch->glow) patch->set_enabled(enabled);
  if (platform::SceneObject* indicator = zone->find_child("Indicator")) indicator->set_active(enabled);
  // This works one way: enabling a zone does not bring its marker back, so whoever reopens a zone
  // has to see to the marker separately.
  if (!enabled) clear_marker(zone);
}

void set_child_active(platform::SceneObject* o, size_t index, bool active) {
  if (o) set_active(o->child(index), active);
}

// A free function has no engine() of its own, so it logs through the current engine, if there is
// one. An entry that is in range but holds an empty reference also comes back as nullptr, without
// a log line.
platform::SceneObject* element(const std::vector<platform::Ref<platform::SceneObject>>& list, int index,
                               const char* field) {
  if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)].get();
  if (platform::Engine* e = platform::Engine::current_or_null())
    e->log().error("GameManager." + std::string(field) + " has no entry " + std::to_string(index));
  return nullptr;
}

// Hides or shows only what is drawn. The object stays active, so its children and collider are not
// affected.
void set_mesh_enabled(platform::SceneObject* o, bool enabled) {
  if (!o) return;
  if (auto* m = o->get_component<platform::MeshPrimitive>()) m->set_enabled(enabled);
  // With a model the renderer draws the tyre and the primitive is only its stand-in.
  if (auto* r = o->get_component<platform::MeshRenderer>()) r->set_enabled(enabled);
}

// Follows the path one child at a time: {2, 0} is the first child of root's third child, and an
// empty path gives root itself. A missing step stops the walk before a null object is used.
platform::SceneObject* child_at(platform::SceneObject* root, std::initializer_list<size_t> path) {
  platform::SceneObject* o = root;
  for (size_t i : path) {
    if (!o) break;
    o = o->child(i);
  }
  // Only a path that breaks below a live root is logged; a null root returns nullptr silently.
  if (!o && root)
    if (platform::Engine* e = platform::Engine::current_or_null())
      e->log().error("GameManager: " + root->path() + " lacks a child the task steps expect");
  return o;
}

}  // namespace gameplay

using gameplay::set_active;

void GameManager::set_objective(const std::string& text) {
  if (ObjectiveText) ObjectiveText->set_text(text);
}

// Reports are fire-and-forget and skipped when no sender is in the game.
void GameManager::log_screen(const std::string& title) {
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen(title);
}

// The negative test comes before the cast, since child() takes an unsigned index and -1 would turn
// into a huge one. Callers must be ready for nullptr.
platform::SceneObject* GameManager::level_group() const {
  if (!LevelObjects || CurrentLevel < 0) return nullptr;
  return LevelObjects->child(static_cast<size_t>(CurrentLevel));
}

// [SECTION] Level start --------------------------------------------------------------------------

void GameManager::awake() {
  // Registered at creation as well, so behaviours whose start runs before this one's find it.
  instance = this;
}

// If another GameManager has already registered itself, instance belongs to that one and must not
// be cleared by the one going away.
void GameManager::on_destroy() {
  if (instance == this) instance = nullptr;
}

// The level and character are read first because every look-up below is indexed by one of them. A
// failed look-up is logged and skipped, so a scene with gaps still starts.
void GameManager::start() {
  platform::SettingsStore& store = engine().store();
  instance = this;
  CurrentLevel = store.get_int(SettingsKeys::SelectedLevel);
  const int character = store.get_int(SettingsKeys::CurrentCharacter);

  platform::SceneObject* spawn = spawnPos ? spawnPos->child(static_cast<size_t>(CurrentLevel)) : nullptr;
  if (spawn && Player && CurrentLevel >= 0) {
    Player->set_position(spawn->position());
    Player->set_rotation(spawn->rotation());
  } else {
    // A missing spawn point, a missing Player and a negative level all end here. The player then
    // stays where the scene put it.
    engine().log().error("GameManager: no spawn point for level " + std::to_string(CurrentLevel));
  }
  // Switches on the chosen model and leaves the other one as the scene has it.
  set_active(gameplay::element(Characters, character, "Characters"), true);
  // The index of the other of the two models: character 0 gives 1 and character 1 gives 0. Any
  // other stored value also gives 0.
  player_no = character == 0 ? 1 : 0;
  if (const std::string* avatar = entry(engine(), CharactersAvatars, character, "CharactersAvatars");
      avatar && PlayerAnim)
    PlayerAnim->set_avatar(*avatar);
  // Without an entry for this level the objective text keeps what the scene had.
  if (const std::string* objective = entry(engine(), ObjectivesArray, CurrentLevel, "ObjectivesArray"))
    set_objective(*objective);
  if (const int* slot = entry(engine(), LevelTimeSlot, CurrentLevel, "LevelTimeSlot")) TotalTime = *slot;
  // The clients' levels start their countdown after the dialogue; until then the clock shows the
  // whole slot rather than the scene's placeholder.
  if (TimeText) TimeText->set_text(countdown_label(TotalTime));

  // Comes after the look-ups so that the per-level set-up sees this level's player_no, TotalTime
  // and objective, not the scene's.
  LevelSetup();

  log_screen("Torvane GamePlay Level : " + std::to_string(CurrentLevel));
  log_screen("Torvane GamePlay Level with Player : " + std::to_string(character));
}

// [SECTION] Countdown ----------------------------------------------------------------------------

void GameManager::StartTime() {
  // The second is taken off before the label is written, so a slot of 90 shows "1:29" on the first
  // call and reaches 0 on the 90th, 89 one-second waits later. Each call schedules at most one
  // successor, so a single call from outside starts the whole chain.
  TotalTime -= 1;
  if (TimeText) TimeText->set_text(countdown_label(TotalTime));
  // A slot of 0 starts below zero and never ends the level: only exactly 0 loses.
  if (TotalTime != 0)
    invoke("StartTime", 1.0);
  else
    LevelFailed();
}

// The countdown starts as the black panel goes, so time spent behind the panel is not charged to
// the player.
void GameManager::TurnBlackScreenOff() {
  set_active(blackscreenPanel, false);
  StartTime();
  set_active(GateColliders, true);
}

// [SECTION] Win and loss -------------------------------------------------------------------------

void GameManager::LevelCompleteAfterTime() {
  // LevelComplete stops time, so closing motion or effects that should be seen have to fit into
  // these 3 seconds.
  invoke("LevelComplete", 3.0);
}

// The reward and the unlock are written first and do not depend on the dialog, so a scene without
// GameWinDialog still records the win.
void GameManager::LevelComplete() {
  platform::SettingsStore& store = engine().store();
  SettingsKeys::AddMoney(store, 100);
  store.set_int(SettingsKeys::LevelKey(CurrentLevel + 1), 1);  // winning level n unlocks level n + 1
  // BackKey's pause_level also reads this 0 and so does not open the pause dialog over a finished
  // level.
  engine().set_time_scale(0);
  // The ad is tied to the dialog going from closed to open, so a call while it is already open
  // asks for no second ad.
  if (GameWinDialog && !is_open(GameWinDialog)) {
    GameWinDialog->set_active(true);
    // Fixed text that repeats the amount paid above; change the two together, along with the total
    // shown by TwoX_Earn.
    if (earningText) earningText->set_text("100");
    AddsCalling::Show_Ads();
  }
  log_screen("Torvane LevelCompleted " + std::to_string(CurrentLevel));
}

void GameManager::LevelFailedAfterTime() {
  invoke("LevelFailed", 3.0);
}

// Called directly by StartTime at 0, or 3 seconds after LevelFailedAfterTime. It writes nothing to
// the store, so money and unlocked levels stay as they were.
void GameManager::LevelFailed() {
  engine().set_time_scale(0);
  if (GameLoseDialog && !is_open(GameLoseDialog)) {
    GameLoseDialog->set_active(true);
    AddsCalling::Show_Ads();
  }
  log_screen("Torvane levelFailed :" + std::to_string(CurrentLevel));
}

// The money is paid before the ad is asked for and whatever the ad does; each press pays again.
void GameManager::TwoX_Earn() {
  platform::SettingsStore& store = engine().store();
  SettingsKeys::AddMoney(store, 100);
  // The win's 100 plus the 100 of one press, as fixed text that is not read back from the store.
  if (earningText) earningText->set_text("Cash : 200");
  AddsCalling::Show_Rewarded_Ads();
}

// [SECTION] Dialog buttons -----------------------------------------------------------------------

void GameManager::PauseButton() {
  // This test must come before time stops. ResumeButton acts only while the dialog is open, so
  // stopping time without a dialog would leave it no way to start time again.
  if (!PauseDialog || is_open(PauseDialog)) return;
  engine().set_time_scale(0);
  PauseDialog->set_active(true);
  AddsCalling::Show_Ads();
}

void GameManager::ResumeButton() {
  // With the pause dialog closed this does nothing, so a stray call cannot set time running behind
  // a win or lose dialog.
  if (!is_open(PauseDialog)) return;
  engine().set_time_scale(1);
  PauseDialog->set_active(false);
}

void GameManager::RestartButton() {
  // The pause, win and lose dialogs leave the time scale at 0, so it is put back before the
  // reload. SelectedLevel is not changed, so start picks the same level again.
  engine().set_time_scale(1);
  engine().load_scene(engine().active_scene().name);
}

void GameManager::NextButton() {
  engine().set_time_scale(1);
  platform::SettingsStore& store = engine().store();
  // A stored 8 still moves on to 9, the last level. From 9 there is no next one, so an earlier
  // level is drawn instead. Either way the new number reaches the reloaded scene through
  // SelectedLevel, which start reads.
  if (store.get_int(SettingsKeys::SelectedLevel) > 8)
    store.set_int(SettingsKeys::SelectedLevel, engine().device().random_range(0, 8));  // 0 to 7; 8 is never drawn
  else
    store.set_int(SettingsKeys::SelectedLevel, CurrentLevel + 1);
  engine().load_scene(engine().active_scene().name);
}

// The exit dialog does not pause: the countdown can still lose the level behind it.
void GameManager::HomeButton() {
  if (ExitDialog && !is_open(ExitDialog)) ExitDialog->set_active(true);
}

void GameManager::YesButton() {
  // Time may still be running behind the exit dialog, but it is 0 when BackKey calls this from the
  // win or lose dialog. Setting it to 1 covers both.
  engine().set_time_scale(1);
  engine().load_scene("Main Menu");
}

void GameManager::NoButton() {
  // The time scale is left alone because HomeButton did not change it when it opened the dialog.
  if (is_open(ExitDialog)) ExitDialog->set_active(false);
}

void GameManager::rate() {
  AddsCalling::Show_Rating();
}
