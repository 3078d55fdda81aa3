// The level run controller of the gameplay scene: level start and set-up, countdown, win and loss,
// the dialog and control buttons, and every field the repair tasks share.
//
// Index of the sources:
//   GameManager.cpp             reflection, level start, countdown, win/loss, dialog buttons
//   GameManager_LevelSetup.cpp  the per-level set-up table and the client dialogue
//   GameManager_Controls.cpp    play-screen controls and the player's placement at a zone
//   GameManager_Actions.cpp     the action button's dispatch and the steps of levels 1, 2 and 9
//   GameManager_Tools.cpp       tool choice and the long-press work
//   GameManager_Wheels.cpp      car motion, lifts and the tyre and rim sequences
//   GameManager_PartSwaps.cpp   the steps of levels 4, 5 and 8
//   GameManager_TaskHelpers.cpp what every task step uses: held objects, animation, sound, timing
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/assets/animator.h"
#include "platform/assets/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/ui/ui.h"

class GameManager : public platform::Behaviour {
  TORVANE_TYPE(GameManager)
  using ObjRef = platform::Ref<platform::SceneObject>;
  using ObjList = std::vector<platform::Ref<platform::SceneObject>>;

 public:
  static GameManager* instance;

  // [SECTION] Level run ------------------------------------------------------------------------
  ObjRef Player;  // root of the player; carries PlayerConditioner
  platform::Ref<platform::Animator> PlayerAnim;
  ObjList Characters;                          // the two mechanic models; index = "CurrentCharacter"
  std::vector<std::string> CharactersAvatars;  // rig of each model, same index
  ObjRef spawnPos;                             // child n: spawn point of level n
  int CurrentLevel = 0;                        // 0 to 9, fixed for the life of the scene
  int player_no = 0;                           // the mechanic not played (picks the bystander)
  platform::Ref<platform::Text> ObjectiveText;
  std::vector<std::string> ObjectivesArray;  // one per level
  platform::Ref<platform::Text> TimeText;
  ObjRef time;                                                    // countdown widget
  int TotalTime = 0;                                              // seconds left
  std::vector<int> LevelTimeSlot;                                 // seconds allowed, one per level
  ObjRef PauseDialog, GameWinDialog, GameLoseDialog, ExitDialog;  // open while active
  platform::Ref<platform::Text> earningText;
  ObjRef LevelDoneImg;
  ObjRef blackscreenPanel;
  ObjRef GateColliders;
  ObjRef runbtn, pausebtn;
  ObjRef joystickbase, joystickball;

  // [SECTION] Level catalogue ------------------------------------------------------------------
  ObjRef LevelObjects;        // child n: group of level n
  ObjRef OtherDummy_Players;  // child g: bystander group g; its child i: model of character i
  ObjRef TimelineCntroller;   // carries the TimelineController
  ObjRef Obj;                 // workshop prop of levels 3 to 9
  ObjRef TableToolsCube;      // the tools-table zone
  ObjRef EnteranceGateCollider;
  ObjRef CarLift_Level3, CarLift_Level4;

  // Per-level objects of the repair tasks. Names with a level number use the displayed number.
  ObjRef Level1LiftCube, WrenchWork_Level1, WrenchWork_Level2, WrenchWork_Level3;
  ObjList LevelLiftingCars;  // one per level: the car the lift moves
  ObjList TasksArray_Level2, TasksArray_Level4, TasksArray_Level5, TasksArray_Level6, TasksArray_Level7,
      TasksArray_Level8, TasksArray_Level9, TasksArray_Level10;
  ObjList Level2Cars;  // level 1's car per paint state: one more than TasksArray_Level2
  ObjRef CarDoor;      // level 2's driver door, with an animation controller
  ObjRef Car, Car2;    // cars lifted by long press: level 3, and level 7
  ObjRef Level4Car1, Level4Car2, Level4Car3;
  ObjRef CarLiftCam;
  ObjRef RightLight, LeftLight;
  ObjRef Bonet1, Bonet2;  // with animation controllers
  ObjRef LeftDoorCar1, LeftDoorCar2, LeftDoorCar3, LeftDoorCar4, LeftMirror1, LeftMirror2;
  ObjList RustyCars;  // level 6's car, rusty (0) to repaired (3)
  ObjRef Level9Car;   // level 8's car, with the vehicle's wheel colliders
  ObjList Batteries;  // 1 in the car, 2 old on the table, 3 new ready; 0 unused
  ObjRef BatterySmoke1, BatterySmoke2;
  ObjRef RightDoor, Bonet;  // fitted right door and bonnet of level 9
  ObjRef Level10Car1, Level10Car2;

  // Hand-held copies on each model: tool slots 0 to 3, part slots 0 to 9.
  ObjList Character_Pickables_Tools1, Character_Pickables_Tools2;
  ObjList Character_Pickable_Objects1, Character_Pickable_Objects2;
  ObjRef Wrench_Table, PaintGun_Table, WeldGun_Table, Screwdriver_Table;

  // Effects, cameras and sounds of the tasks.
  ObjRef PainParticle, PaintParticle2, PaintParticle2_Boy, PaintParticle2_Blue, PaintParticle2_Blue_Boy, PaintParticle3,
      PaintParticle3_Boy, PaintParticle4, PaintParticle4_Boy, WeldingParticle, WeldingParticle_Boy;
  ObjList CharactersCamWork;  // close-up work cameras, one per model
  platform::Ref<platform::AudioSource> AudioPlayer1, AudioPlayer2;
  std::string SprayClip, WeldingClip, ScrewClip, LiftClip;

  // Client dialogue.
  ObjList actors;             // the model of each mechanic acting in the dialogue cutscene
  ObjList AfterSceneObjects;  // props shown after a level's opening cutscene (client levels)
  ObjRef NewPosCube;          // where the player stands when the job starts

  // [SECTION] Play screen ----------------------------------------------------------------------
  ObjRef actionbtn, toolsbtn, ToolsPanel, longInteractbtn, clientInteraction_btn;
  platform::Ref<platform::Slider> LongSlider;

  // [SECTION] Progress state (0 / false at scene load) -----------------------------------------
  int LevelTaskDone = 0;
  bool ObjectPicked = false;
  bool ToolPicked = false;
  int currentTool = 0;
  bool longInteract = false;
  bool LifeCar = false;
  bool LiftCarDown = false;
  bool CarOriginalPos = false;
  bool LiftCarUpOneTime = false;
  bool LiftCarDownOneTime = false;
  bool CarLiftUpDone = false;
  int UnscrewCounter = 0, ScrewCounter = 0, TyreCounter = 0, NewTyresCounter = 0;
  ObjRef COL;  // the zone the running step works on

  // [SECTION] Operations -----------------------------------------------------------------------
  void StartTime();
  void TurnBlackScreenOff();
  void LevelCompleteAfterTime();
  void LevelComplete();
  void LevelFailedAfterTime();
  void LevelFailed();
  void TwoX_Earn();
  void PauseButton();
  void ResumeButton();
  void RestartButton();
  void NextButton();
  void HomeButton();
  void YesButton();
  void NoButton();
  void rate();
  void UIStatus(bool status);

  void Controls_Off();
  void Controls_On();
  void RestorePlayerControls();
  void RunOn();
  void RunOff();
  void AlignPlayerToZone(platform::SceneObject* zone);
  void FaceZoneYaw(platform::SceneObject* zone);

  void ClientInteraction();
  void AfterClientInteraction();
  void TurnOnAfterSceneObjects();

  // Action button and its delayed steps.
  void ActionBtn();
  void PaintOn();
  void PickExhaust();
  void OpenDoorwithDelay();

  // Tools and long-press work.
  void ToolsMethods(int item);  // 0 wrench, 1 paint gun, 2 weld gun, 3 screwdriver
  void ToolMethodHelper();
  void PickTool();
  void TurnOffCol();
  void LongInteractOn();
  void LongInteractOff();
  void TurnOffTempCam();

  // Lifts and wheels.
  void LiftCarUP();
  void LiftCarDOWN();
  void UnScrewTyres();
  void ScrewTyres();
  void RemoveTyre();
  void InsertNewTyres();
  void StartLifting();
  void StartLiftingNewTyres();
  void PicknewTire();
  void TurnOnTireRemovalColliders();
  void TurnOnRimRemoveCollider();

  // Part swaps.
  void TurnOnLights();
  void TurnOffSmoke();
  void PickMirror();

  // [SECTION] Hooks ----------------------------------------------------------------------------
  void awake() override;
  void start() override;         // the level start
  void update() override;        // the long-press progress
  void fixed_update() override;  // car motion
  void on_destroy() override;

  // Shared by the zone handler and the task steps.
  void set_objective(const std::string& text);
  void set_joystick_images(bool enabled);      // disabled images switch the joystick off
  platform::SceneObject* level_group() const;  // child CurrentLevel of LevelObjects

 private:
  void LevelSetup();
  void activate_bystander(int group);
  void log_screen(const std::string& title);

  // Shared by the task steps.
  platform::SceneObject* conditioner_zone() const;  // the zone handler's current zone
  void show_tool(size_t slot, bool shown);          // both models' copies
  void show_part(size_t slot, bool shown);
  void set_flag(const std::string& name, bool value);  // a flag of PlayerAnim
  void play_state(const std::string& state);           // a state of PlayerAnim
  void play_single(const std::string& clip);           // once on AudioPlayer1
  void play_work(const std::string& clip);             // once on AudioPlayer2, un-paused
  void pause_work();
  void controls_off_for(double seconds);
  void complete_after(double seconds);    // "LevelComplete" after a delay
  void finish_job(const char* log_line);  // "Task Complete", job-done picture, win 3 s later; log_line may be null

  // Action steps, by level.
  void paint_one_side();
  void exhaust_step();
  void door_and_seat_step();
  void door_and_bonnet_step();
  void level4_step();
  void level5_step();
  void level8_step();

  // Wheel steps.
  void start_lift();
  void lift_step();
  void unscrew_step();
  void level0_old_tyre();
  void level0_new_tyre();
  void old_part_step();
  void new_part_step();
  platform::SceneObject* wheel_path(std::initializer_list<size_t> path) const;  // below the level group

  // Tool choice.
  bool hands_over_nothing() const;  // what PickTool would do with currentTool in this level
  bool pick_pending_ = false;       // a PickTool is scheduled

  // Long-press work.
  float long_press_rate() const;  // per second; 0 where the level and step fill nothing
  void complete_long_press();
  const ObjList* level_task_array() const;  // of the levels whose completion retires an entry
};

// Small helpers shared by the zone handler and the task steps. Each one skips an empty reference,
// so a step whose object the scene lacks does the rest of its work.
namespace gameplay {
void set_active(platform::SceneObject* o, bool active);
// Clearing a zone's marker takes it off the mini-map.
void clear_marker(platform::SceneObject* zone);
void set_collider_enabled(platform::SceneObject* zone, bool enabled);
void set_child_active(platform::SceneObject* o, size_t index, bool active);
// An entry of an array field; nullptr (and a logged scene fault) when the index is outside it.
platform::SceneObject* element(const std::vector<platform::Ref<platform::SceneObject>>& list, int index,
                               const char* field);
// The mesh renderer of an object (what draws an old tyre on its wheel).
void set_mesh_enabled(platform::SceneObject* o, bool enabled);
// The object at a path of child indices below `root`; nullptr when any step is missing.
platform::SceneObject* child_at(platform::SceneObject* root, std::initializer_list<size_t> path);
}  // namespace gameplay
