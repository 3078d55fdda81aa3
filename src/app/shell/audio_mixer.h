// Mixes the voices of the scene's audio sources (and streams such as speech) into one mono
// signal. It runs on the main thread: the shell fills SDL's queue from it once a frame, so there
// is no audio callback thread and nothing to lock.
//
// Three channels, each with its own volume: effects (the clips), music (songs) and speech (the
// streams). Music is one piece at a time: a new song fades in over the old one, a song asked for
// again by the next screen's source plays on without a restart, a song whose source went with
// its scene fades out rather than stopping dead, and music dips while a line is spoken.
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

enum class Channel { Effects, Music, Speech };

class AudioMixer {
 public:
  // Synthesizes every clip at this rate (samples per second). Songs are read from
  // `song_dir`/NAME.json the first time a source plays the clip NAME; none without a folder.
  explicit AudioMixer(int sample_rate, std::string song_dir = "");
  int sample_rate() const { return rate_; }
  void set_song_dir(std::string dir) { song_dir_ = std::move(dir); }

  static constexpr float kCrossfadeSeconds = 1.5f;
  static constexpr float kDuckedLevel = 0.35f;  // of the music's level while speech plays

  // A channel's volume, 0 to 1; applies at once to what is playing.
  void set_channel_gain(Channel channel, float gain);
  float channel_gain(Channel channel) const;
  // The song playing (or fading in) on the music channel; empty when none.
  std::string current_song() const;
  // Renders the song NAME now and keeps it, so the first source to play it does not wait for it
  // (a screen that waits anyway does this); false when it cannot be read.
  bool prepare_song(std::string_view name) { return song(name) != nullptr; }
  // Why the song a source asked for could not be read, once per song; empty when all were.
  std::vector<std::string> take_song_errors();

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
    std::string song;       // the song's name for music voices, empty otherwise
    float fade = 1;         // music: where the crossfade is, 0 to 1
    float fade_target = 1;  // music: 0 while fading out, after which the voice ends
    bool orphan = false;    // music whose source is gone: it keeps its last gain while it fades
    float last_gain = 1;
  };
  struct Source {
    float gain = 1;
    bool paused = false;
  };
  Samples clip(std::string_view name) const;
  Samples song(std::string_view name);
  bool play_song(uint64_t source, const std::string& name, Samples samples, bool loop);

  int rate_;
  std::string song_dir_;
  std::map<ClipKind, Samples> clips_;
  std::map<std::string, Samples, std::less<>> songs_;  // null for a song that could not be read
  std::vector<std::string> song_errors_;
  float gains_[3] = {1, 1, 1};
  float duck_ = 1;
  std::vector<Voice> voices_;
  std::unordered_map<uint64_t, Source> sources_;
};

}  // namespace shell
