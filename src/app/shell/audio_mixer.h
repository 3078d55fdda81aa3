// Mixes the voices of the scene's audio sources (and streams such as speech) into one mono
// signal. It runs on the main thread: the shell fills SDL's queue from it once a frame, so there
// is no audio callback thread and nothing to lock.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/clip_synth.h"

namespace shell {

class AudioMixer {
 public:
  // Synthesizes every clip at this rate (samples per second).
  explicit AudioMixer(int sample_rate);
  int sample_rate() const { return rate_; }

  // Sources are keyed by the id of their AudioSource. Each returns false when the clip name
  // means no known clip (nothing plays).
  // Play: the source's main voice restarts with the clip, and the source is no longer paused.
  bool play(uint64_t source, std::string_view clip, bool loop);
  // PlayOneShot: one more voice on the source; it waits while the source is paused.
  bool play_one_shot(uint64_t source, std::string_view clip, float volume_scale = 1);
  void set_paused(uint64_t source, bool paused);
  void stop(uint64_t source);
  // Source volume, 0 when muted; applies to the voices already playing.
  void set_gain(uint64_t source, float gain);
  // Forgets the sources `keep` says no to (destroyed with their scene), silencing their voices.
  void drop_sources(const std::function<bool(uint64_t)>& keep);

  // A one-off stream at its own sample rate, resampled to the mixer's (speech).
  void play_stream(const std::vector<float>& samples, int sample_rate, float gain);
  bool is_stream_playing() const;
  void stop_streams();

  // Writes `frames` mono samples: the sum of all voices times `master` (the listener volume),
  // limited to [-1, 1]. Voices advance by that many samples.
  void mix(float* out, size_t frames, float master);
  size_t voice_count() const { return voices_.size(); }
  bool is_source_sounding(uint64_t source) const;

 private:
  using Samples = std::shared_ptr<const std::vector<float>>;
  struct Voice {
    uint64_t source;  // 0 for streams, which no pause reaches
    Samples samples;
    size_t position = 0;
    bool loop = false;
    bool main = false;  // the voice Play controls, as opposed to one-shots
    float scale = 1;
  };
  struct Source {
    float gain = 1;
    bool paused = false;
  };
  Samples clip(std::string_view name) const;

  int rate_;
  std::map<ClipKind, Samples> clips_;
  std::vector<Voice> voices_;
  std::unordered_map<uint64_t, Source> sources_;
};

}  // namespace shell
