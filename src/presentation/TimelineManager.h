// The gameplay scene's cutscene player: starts timelines on the director, owns the skip button and
// switches between the gameplay view and the cutscene view.
#pragma once
#include <memory>
#include <vector>

#include "platform/assets/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/camera.h"
#include "platform/core/timeline.h"
#include "platform/ui/ui.h"
#include "presentation/Cutscene.h"

class TimelineManager : public platform::Behaviour {
  TORVANE_TYPE(TimelineManager)
 public:
  // The registered live manager; empty once its scene is gone.
  static platform::Ref<TimelineManager> _Instance;
  static TimelineManager* Instance() { return _Instance.get(); }

  platform::Ref<platform::Camera> CutsceneCamera;
  platform::Ref<platform::SceneObject> Fade;  // kept for the scene's fades; no operation uses it
  platform::Ref<platform::Button> SkipButton;
  platform::Ref<platform::PlayableDirector> playableDirector;
  std::vector<std::shared_ptr<const platform::TimelineAsset>> Custscens;  // indexed by `Cutscene`
  ::Cutscene CurrentCutscene = ::Cutscene::FirstCutscene;
  platform::Ref<platform::SceneObject> AllCutscenesAssets;
  std::vector<platform::Ref<platform::SceneObject>> CutscenesShowObject;
  std::vector<platform::Ref<platform::SceneObject>> CutscenesHideObjects;
  platform::Ref<platform::Animator> Player;

  void PlayFromTimelines(::Cutscene cutscene);
  void PlayFromTimelines(int index);
  void SkipCutscene();
  void isTimeLine(bool status);
  void Init();
  void SetAllTimeLineAssets();

  void awake() override;
  void start() override;

 private:
  void resolve_player();
  platform::Animator* player_animator();
};
