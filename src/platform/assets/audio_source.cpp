// Audio sources: named clips played, paused and stopped, recorded as events.
#include "platform/assets/audio_source.h"

#include "platform/core/engine.h"

namespace platform {

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute);
  t.op("Play", &AudioSource::Play).op("Pause", &AudioSource::Pause).op("UnPause", &AudioSource::UnPause);
  t.op("Stop", &AudioSource::Stop).op("PlayOneShot", &AudioSource::PlayOneShot);
}
TORVANE_REGISTER(AudioSource)

void AudioSource::record(const char* what, const std::string& clip_name) {
  // A source with no object has no path to report, so the event is dropped, while the caller's
  // change of state stands.
  if (!object()) return;
  engine().events().record(
      "audio",
      {{"object", object()->path()}, {"action", what}, {"clip", clip_name}, {"volume", volume}, {"loop", loop}});
}

// Calling this on a paused or playing source starts it over: the pause is cleared and the start
// time taken again.
void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  started_at_ = object() ? engine().time() : 0;
  record("play", clip);
}
// Leaves the playing, paused and start-time state alone, so the source's own clip carries on.
void AudioSource::PlayOneShot(const std::string& clip_name) {
  record("play once", clip_name);
}
void AudioSource::Pause() {
  // A stopped source never becomes paused, yet the event is recorded either way.
  if (playing_) paused_ = true;
  record("pause", clip);
}
void AudioSource::UnPause() {
  paused_ = false;
  record("unpause", clip);
}
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  record("stop", clip);
}

}  // namespace platform
