// Front end of the cutscene player used by the level start and the client dialogue.
#include "presentation/TimelineController.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "presentation/TimelineManager.h"

// Starts cutscenes in one of two ways: Play hands the chosen Cutscene to the scene's
// TimelineManager, while PlayThisTimeline runs this object's own timeline on a director it is
// given. Only the second way records the director and binds the skip button here, so SkipCutscene
// acts on the director last passed to PlayThisTimeline.
void TimelineController::reflect(platform::TypeBuilder<TimelineController>& t) {
  t.enum_names<::Cutscene>(cutscene_names());
  t.field("Cutscene", &TimelineController::Cutscene);
  t.field("OverideThisTimeline", &TimelineController::OverideThisTimeline);
  t.field("SkipButton", &TimelineController::SkipButton);
  t.field("playableDirector", &TimelineController::playableDirector);
  t.op("Play", &TimelineController::Play);
  t.op("PlayThisTimeline", &TimelineController::PlayThisTimeline);
  t.op("SkipCutscene", &TimelineController::SkipCutscene);
}
TORVANE_REGISTER(TimelineController)

void TimelineController::Play() {
  TimelineManager* manager = TimelineManager::Instance();
  if (!manager) {
    engine().log().error(object()->path() + ": no TimelineManager in the scene; cutscene not played");
    return;
  }
  manager->PlayFromTimelines(Cutscene);
}

void TimelineController::PlayThisTimeline(platform::PlayableDirector* director) {
  if (!director) {
    engine().log().error(object()->path() + ": PlayThisTimeline needs a director");
    return;
  }
  director->Play(OverideThisTimeline);
  playableDirector = director;
  if (!SkipButton) {
    engine().log().error("NoSkipButtton");
    return;
  }
  // Clearing first leaves one skip handler however often a timeline is played, and drops one the
  // manager may have put on the same button.
  SkipButton->onClick.remove_all_listeners();
  // The handler holds a Ref, not a bare pointer, so a click after this controller is gone does
  // nothing.
  platform::Ref<TimelineController> self(this);
  SkipButton->onClick.add_listener([self] {
    if (self) self->SkipCutscene();
  });
}

void TimelineController::SkipCutscene() {
  // Jumps to 0.2 s before the end so the timeline still finishes by itself: 10 s goes to 9.8, and
  // one shorter than 0.2 s goes to 0.
  if (playableDirector) playableDirector->set_time(std::max(0.0, playableDirector->duration() - 0.2));
}
