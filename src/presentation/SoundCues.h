// The screen's incidental sounds, all from one list in the scene: footsteps in step with the walk
// and run clips, a knock when a carried part leaves the hands to be set in place, a door or bonnet
// as its animation plays, a jingle as a dialog opens, and the till when shown cash goes up.
//
// Everything is watched rather than called, so the task steps stay as they are and a scene that
// lists nothing makes no sound.
#pragma once
#include <string>
#include <vector>

#include "platform/assets/audio_source.h"
#include "platform/core/behaviour.h"

namespace platform {
class Animator;
class SkinnedMeshRenderer;
class Text;
}  // namespace platform

class SoundCues : public platform::Behaviour {
  TORVANE_TYPE(SoundCues)
 public:
  using ObjList = std::vector<platform::Ref<platform::SceneObject>>;

  platform::Ref<platform::AudioSource> audio;  // empty: the object's own

  platform::Ref<platform::SceneObject> walker;  // its active character model sets the steps
  std::string stepClip = "Footstep";
  int stepsPerCycle = 2;  // footfalls in one loop of a walk or run clip

  ObjList placedParts;  // carried copies: one going from shown to hidden was set down
  std::string placedClip = "PartClunk";

  ObjList animatedParts;  // doors and bonnets with animation controllers
  std::string animatedClip = "DoorClip";

  ObjList openers;                       // dialogs ...
  std::vector<std::string> openerClips;  // ... and the clip each plays as it opens

  ObjList cashTexts;  // texts showing a sum of money
  std::string cashClip = "Cash";

  void update() override;

 private:
  void play(const std::string& clip);
  void steps();
  static long number_in(const std::string& text);

  // The component watched on a listed object, found once and looked for again only when it is
  // gone or the list names another object (fields can be set while the game runs).
  template <class T>
  struct Watched {
    uint64_t object_id = 0;
    platform::Ref<T> component;
    T* on(const platform::Ref<platform::SceneObject>& ref);
  };

  bool primed_ = false;  // the first frame only records what it sees
  std::vector<char> placed_shown_, opener_shown_;
  std::vector<uint64_t> cues_;
  std::vector<long> cash_;
  std::vector<Watched<platform::Animator>> animators_;
  std::vector<Watched<platform::Text>> texts_;
  platform::Ref<platform::SkinnedMeshRenderer> model_;
  std::string last_clip_;
  long last_step_ = -1;
};
