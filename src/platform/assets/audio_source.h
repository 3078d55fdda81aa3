// Audio sources: named clips played, paused and stopped, recorded as events.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// Plays named clips. The clips are synthesized by the host (no sound files); every call is
// recorded as an "audio" event so headless runs can check what was heard.
class AudioSource : public Component {
  TORVANE_TYPE(AudioSource)
 public:
  std::string clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void Play();
  void PlayOneShot(const std::string& clip_name);
  void Pause();
  void UnPause();
  void Stop();
  bool is_playing() const { return playing_ && !paused_; }
  bool is_paused() const { return paused_; }
  // Seconds of game time since Play, for the host's mixer.
  double play_started_at() const { return started_at_; }

 protected:
  void on_first_activation() override {
    if (playOnAwake && enabled()) Play();
  }

 private:
  bool playing_ = false;
  bool paused_ = false;
  double started_at_ = 0;
  void record(const char* what, const std::string& clip_name);
};

}  // namespace platform
