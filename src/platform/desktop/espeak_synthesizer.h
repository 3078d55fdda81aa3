// The desktop's speech: espeak-ng rendering PCM for the host's audio output. espeak-ng is one per
// process: the first synthesizer that starts it fixes its data folder for the rest of the run.
#pragma once
#include <string>

#include "platform/desktop/espeak_library.h"
#include "platform/services/speech_synthesizer.h"

namespace platform {

class Log;

// espeak-ng (from `library_file`) is loaded and started on the first need, is_available() or
// speak(), not when the synthesizer is made: a run that renders no speech never loads it. A failure
// is logged once and leaves the synthesizer unavailable.
class EspeakSynthesizer : public SpeechSynthesizer {
 public:
  // `data_path`: espeak-ng's data folder, empty for the library's own. `log` outlives it.
  EspeakSynthesizer(const std::string& data_path, Log& log, std::string library_file = kEspeakLibraryFile);
  bool is_available() const override;
  bool speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
             SpeechRender& out, std::string& error) override;

 private:
  std::string data_path_;
  Log& log_;
  std::string library_file_;
  mutable bool tried_ = false;
  mutable bool ready_ = false;
};

}  // namespace platform
