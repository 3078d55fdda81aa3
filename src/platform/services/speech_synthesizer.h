// What turns text into speech on this host: rendered to PCM for the host's audio output, or
// spoken by the host itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SpeechRender {
  std::vector<int16_t> samples;  // mono 16-bit PCM; empty when the host spoke it itself
  int sample_rate = 22050;
};

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  virtual bool is_available() const = 0;
  // Speaks `text` with the voice of that synthesizer name ("en-us+f3"; empty: its default voice);
  // rate, pitch and volume are factors of the voice's normal values. False with `error` when it
  // failed; a voice it does not have falls back to its default with a note in `error`.
  virtual bool speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
                     SpeechRender& out, std::string& error) = 0;
};

}  // namespace platform
