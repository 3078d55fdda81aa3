// An engine on the game's own gameplay scene, started for one level and character, with helpers to
// step game time, walk the player into zones and read the scene's objects by path.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gameplay/GameManager.h"
#include "gameplay/PlayerConditioner.h"
#include "platform/core/engine.h"
#include "platform/services/settings_store.h"
#include "platform/ui/ui.h"
#include "presentation/TimelineManager.h"

class GameplayTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  platform::Engine engine;
  GameManager* gm = nullptr;

  // Loads the scene with the stored choices; the level start runs on the first frame, so a test
  // may change scene data in between.
  void Load(int level, int character = 0) {
    engine.store().set_int("SelectedLevel", level);
    engine.store().set_int("CurrentCharacter", character);
    ASSERT_TRUE(engine.load_scene_now("MainGamePlay"));
    ASSERT_TRUE(engine.load_errors().empty()) << engine.load_errors().front();
    gm = engine.find_object_of_type<GameManager>(true);
    ASSERT_NE(gm, nullptr);
  }
  void Start(int level, int character = 0) {
    Load(level, character);
    engine.step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s / kFrame - 1e-9))); }

  platform::SceneObject* Obj(const std::string& path) {
    platform::SceneObject* o = engine.find_any(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  platform::SceneObject* Player() { return gm->Player.get(); }
  bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->active_self(); }
  bool Shown(const std::string& path) { return Shown(platform::Ref<platform::SceneObject>(Obj(path))); }
  std::string TimeLabel() { return gm->TimeText->text(); }
  std::string Objective() { return gm->ObjectiveText->text(); }
  bool Paused() { return engine.time_scale() == 0; }

  // Puts the player inside the zone and runs frames until a physics step has reported the contact.
  void Enter(platform::SceneObject* zone) {
    ASSERT_NE(zone, nullptr);
    Player()->set_position(zone->position());
    Frames(2);
  }
  void Leave() {
    Player()->set_position({0, 0, -40});  // outside the workshop, away from every zone
    Frames(2);
  }
  // Skips the cutscene that is playing and runs it to its end.
  void FinishCutscene() {
    if (TimelineManager* tm = TimelineManager::Instance()) tm->SkipCutscene();
    Seconds(1.1);
  }
  // Switches on an object and every inactive ancestor, as the task steps would have by then.
  void Reveal(platform::SceneObject* o) {
    for (platform::SceneObject* p = o; p; p = p->parent()) p->set_active(true);
  }
  // Starts a level ready for its tasks: a client level's cutscene is run out and its job group
  // switched on, as the dialogue would.
  void Play(int level, int character = 0) {
    Start(level, character);
    if (level <= 2) FinishCutscene();
    Reveal(gm->LevelObjects->child(level));
  }
  // An object below the running level's group, switched on with its ancestors.
  platform::SceneObject* At(const std::string& path) {
    platform::SceneObject* o = gm->LevelObjects->child(gm->CurrentLevel)->find_child(path);
    EXPECT_NE(o, nullptr) << "no " << path << " below level " << gm->CurrentLevel;
    if (o) Reveal(o);
    return o;
  }
  // A press of the action button in `zone`, as if the player had walked in and the zone had answered.
  void Tap(platform::SceneObject* zone) {
    PlayerConditioner::instance->COL = zone;
    gm->actionbtn->set_active(true);
    gm->ActionBtn();
  }
  size_t AdsAsked(const std::string& op) {
    size_t n = 0;
    for (const auto& e : engine.events().of_kind("ads facade"))
      if (e.fields.value("op", "") == op) ++n;
    return n;
  }
};
