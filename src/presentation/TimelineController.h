// A small front end that says which cutscene to play, or plays a timeline of its own on a given director.
#pragma once
#include <memory>

#include "platform/core/behaviour.h"
#include "platform/core/timeline.h"
#include "platform/ui/ui.h"
#include "presentation/Cutscene.h"

class TimelineController : public platform::Behaviour {
  TORVANE_TYPE(TimelineController)
 public:
  ::Cutscene Cutscene = ::Cutscene::FirstCutscene;  // what Play starts; the level sets it first
  std::shared_ptr<const platform::TimelineAsset> OverideThisTimeline;
  platform::Ref<platform::Button> SkipButton;
  platform::Ref<platform::PlayableDirector> playableDirector;  // the director last given to PlayThisTimeline

  void Play();
  void PlayThisTimeline(platform::PlayableDirector* director);
  void SkipCutscene();
};
