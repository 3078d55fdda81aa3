// The gameplay scene's cutscene player.
#include "presentation/TimelineManager.h"

#include <algorithm>

#include "platform/assets/animator.h"
#include "platform/core/engine.h"

platform::Ref<TimelineManager> TimelineManager::_Instance;

void TimelineManager::reflect(platform::TypeBuilder<TimelineManager>& t) {
  t.enum_names<::Cutscene>(cutscene_names());
  t.field("CutsceneCamera", &TimelineManager::CutsceneCamera);
  t.field("Fade", &TimelineManager::Fade);
  t.field("SkipButton", &TimelineManager::SkipButton);
  t.field("playableDirector", &TimelineManager::playableDirector);
  t.field("Custscens", &TimelineManager::Custscens);
  t.field("CurrentCutscene", &TimelineManager::CurrentCutscene);
  t.field("AllCutscenesAssets", &TimelineManager::AllCutscenesAssets);
  t.field("CutscenesShowObject", &TimelineManager::CutscenesShowObject);
  t.field("CutscenesHideObjects", &TimelineManager::CutscenesHideObjects);
  t.field("Player", &TimelineManager::Player);
  t.op("PlayFromTimelines", static_cast<void (TimelineManager::*)(int)>(&TimelineManager::PlayFromTimelines));
  t.op("SkipCutscene", &TimelineManager::SkipCutscene);
  t.op("isTimeLine", &TimelineManager::isTimeLine);
  t.op("Init", &TimelineManager::Init);
  t.op("SetAllTimeLineAssets", &TimelineManager::SetAllTimeLineAssets);
}
TORVANE_REGISTER(TimelineManager)

void TimelineManager::awake() {
  // A manager of a scene that is gone reads as empty, so the next scene's manager takes over.
  if (!_Instance) _Instance = this;
}

void TimelineManager::start() {
  resolve_player();
}

void TimelineManager::resolve_player() {
  // The player's root carries the "Player" tag (the level controller's Player field is the same object).
  if (platform::SceneObject* player = engine().find_with_tag("Player"))
    Player = player->get_component<platform::Animator>();
}

// The opening cutscene starts inside the level start, which may run before this manager's own
// start step; the player is then taken from the controller at first use.
platform::Animator* TimelineManager::player_animator() {
  if (!Player) resolve_player();
  return Player.get();
}

void TimelineManager::PlayFromTimelines(::Cutscene cutscene) {
  PlayFromTimelines(static_cast<int>(cutscene));
}

void TimelineManager::PlayFromTimelines(int index) {
  if (Custscens.empty() || !playableDirector) {
    engine().log().error(object()->path() + ": TimelineManager has no timelines or no director; cutscene " +
                         std::to_string(index) + " not played");
    return;
  }
  const int n = static_cast<int>(Custscens.size());
  index = std::clamp(index, 0, n - 1);  // a high index plays the last timeline
  playableDirector->Play(Custscens[static_cast<size_t>(index)]);
  if (SkipButton) {
    SkipButton->onClick.remove_all_listeners();
    platform::Ref<TimelineManager> self(this);
    SkipButton->onClick.add_listener([self] {
      if (self) self->SkipCutscene();
    });
  }
}

void TimelineManager::SkipCutscene() {
  // The last second still plays, so whatever the timeline does at its end still happens.
  if (playableDirector) playableDirector->set_time(std::max(0.0, playableDirector->duration() - 1.0));
}

void TimelineManager::isTimeLine(bool status) {
  if (platform::Animator* p = player_animator()) p->object()->set_active(!status);
  if (CutsceneCamera) CutsceneCamera->object()->set_active(status);
  for (auto& o : CutscenesHideObjects)
    if (o) o->set_active(!status);
  for (auto& o : CutscenesShowObject)
    if (o) o->set_active(status);
}

void TimelineManager::Init() {
  isTimeLine(false);
}

void TimelineManager::SetAllTimeLineAssets() {
  if (!AllCutscenesAssets) return;
  for (size_t i = 0; i < AllCutscenesAssets->child_count(); ++i) AllCutscenesAssets->child(i)->set_active(false);
}
