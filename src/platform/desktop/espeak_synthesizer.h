// The desktop's speech: espeak-ng rendering PCM for the host's audio output. espeak-ng is one per
// process: the first synthesizer that starts it fixes its data folder for the rest of the run.
#pragma once
#include <string>

#include "platform/services/speech_synthesizer.h"

namespace platform {

class Log;

class EspeakSynthesizer : public SpeechSynthesizer {
 public:
  // `data_path`: espeak-ng's data folder, empty for the library's own.
  EspeakSynthesizer(const std::string& data_path, Log& log);
  bool is_available() const override;
  bool speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
             SpeechRender& out, std::string& error) override;
};

}  // namespace platform
