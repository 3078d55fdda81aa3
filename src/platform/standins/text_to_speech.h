// Text to speech: a small catalogue of named voices and a speak call that hands the text to the
// host's speech synthesizer (platform/services/host_services.h; the desktop's renders PCM clips
// with espeak-ng for its audio output). Reached as engine().service<platform::TextToSpeech>().
//
// Every speak is recorded as a "speech" event {text, voice, samples}. When the synthesizer or its
// data cannot be used, the error is logged and the event still recorded, with 0 samples.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/audio_source.h"

namespace platform {

class AudioSource;
class Engine;
class SpeechSynthesizer;

struct Voice {
  std::string name;         // as the game asks for it: "Samantha"
  std::string espeak_name;  // what the synthesizer is given: espeak-ng's language plus variant, "en-us+f3"
};

// One rendered utterance: mono 16-bit PCM.
struct SpeechClip {
  std::string text;
  std::string voice;  // catalogue name; empty for espeak-ng's default voice
  int sample_rate = 22050;
  std::vector<int16_t> samples;
  std::string source_path;  // object path of the AudioSource to play it from; empty: unpositioned
  bool interrupt = false;   // stop whatever speech is playing before this clip starts
};

class TextToSpeech {
 public:
  // Reads the settings "speech.espeak_data_path" (empty: the library's own data folder) and
  // "speech.render_audio" (true; a host with nothing to play the clips on and no event file sets
  // it false: lines are then recorded with 0 samples without reaching the synthesizer, and only
  // WAV files rendered).
  explicit TextToSpeech(Engine& engine);
  ~TextToSpeech();

  static const std::vector<Voice>& catalogue();
  // The catalogue voice of that name, or nullopt.
  std::optional<Voice> find_voice(const std::string& name) const;

  // Renders `text` now. `voice` null: espeak-ng's default voice. rate, pitch and volume are
  // factors of the voice's normal values (1 = normal). `speak_immediately` marks the clip to cut
  // off speech still playing. A non-empty `output_file` also writes the clip as a WAV file of
  // that plain name in the device's data folder. Returns the number of samples rendered.
  size_t speak(const std::string& text, AudioSource* source, const Voice* voice, bool speak_immediately, float rate,
               float pitch, float volume, const std::string& output_file);

  // The clips rendered since the last call, oldest first, for the host to play. Only the newest
  // kMaxPendingClips are kept, so a host that never plays (headless) does not pile up audio.
  std::vector<SpeechClip> take_rendered();
  static constexpr size_t kMaxPendingClips = 8;

  bool is_available() const;  // the synthesizer is ready (espeak-ng initialised with its data)
  int spoken_count() const { return spoken_count_; }
  size_t total_samples() const { return total_samples_; }

 private:
  Engine& engine_;
  std::unique_ptr<SpeechSynthesizer> synth_;
  std::vector<SpeechClip> pending_;
  int spoken_count_ = 0;
  size_t total_samples_ = 0;
  bool render_audio_ = true;
};

}  // namespace platform
