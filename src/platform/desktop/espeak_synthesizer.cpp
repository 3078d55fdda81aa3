// espeak-ng in synchronous mode: each speak renders the whole utterance into PCM before it returns.
#include "platform/desktop/espeak_synthesizer.h"

#include <algorithm>

#include "platform/core/log.h"

namespace platform {
namespace {

// espeak-ng is one per process and cannot be set up again after espeak_ng_Terminate (synthesis
// then hangs), so it is initialised once, on the first success, and left to the process exit.
// A failed attempt leaves nothing behind, so a later engine may try again.
struct EspeakProcess {
  const EspeakLibrary* lib = nullptr;  // set with ready
  bool ready = false;
  std::string data_path;
  int sample_rate = 22050;
};

EspeakProcess& espeak_process() {
  static EspeakProcess p;
  return p;
}

// Where the synthesis callback appends; set only for the duration of one synchronous call.
std::vector<int16_t>* g_collecting = nullptr;

int collect_samples(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0 && g_collecting) g_collecting->insert(g_collecting->end(), wav, wav + count);
  return 0;  // 0: keep synthesising
}

std::string status_text(const EspeakLibrary& lib, espeak_ng_STATUS status) {
  char buffer[256] = {};
  lib.get_status_code_message(status, buffer, sizeof buffer);
  return buffer;
}

bool ensure_espeak(const std::string& library_file, const std::string& data_path, Log& log) {
  std::string error;
  const EspeakLibrary* lib = load_espeak_library(library_file, error);
  if (!lib) {
    log.error("speech: " + error);
    return false;
  }
  EspeakProcess& p = espeak_process();
  if (p.ready) {
    if (data_path != p.data_path)
      log.info("speech: espeak-ng is already running on its first data folder; \"" + data_path + "\" is not used");
    return true;
  }
  // Hazard: a path that is not a folder silently falls back to the library's default folder.
  lib->initialize_path(data_path.empty() ? nullptr : data_path.c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = lib->initialize(&context);
  if (context) lib->clear_error_context(&context);
  const std::string where = data_path.empty() ? "its default data folder" : data_path;
  if (status != ENS_OK) {
    log.error("speech: espeak-ng could not load its data from " + where + ": " + status_text(*lib, status));
    return false;
  }
  status = lib->initialize_output(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (status != ENS_OK) {
    log.error("speech: espeak-ng output could not be set up: " + status_text(*lib, status));
    return false;
  }
  lib->set_synth_callback(&collect_samples);
  p.lib = lib;
  p.ready = true;
  p.data_path = data_path;
  p.sample_rate = lib->get_sample_rate();
  return true;
}

int scaled(float factor, int normal, int lo, int hi) {
  return std::clamp(static_cast<int>(static_cast<float>(normal) * factor + 0.5f), lo, hi);
}

}  // namespace

EspeakSynthesizer::EspeakSynthesizer(const std::string& data_path, Log& log, std::string library_file)
    : data_path_(data_path), log_(log), library_file_(std::move(library_file)) {}

bool EspeakSynthesizer::is_available() const {
  if (!tried_) {
    tried_ = true;
    ready_ = ensure_espeak(library_file_, data_path_, log_);
  }
  return ready_;
}

bool EspeakSynthesizer::speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
                              SpeechRender& out, std::string& error) {
  if (!is_available()) {
    error = "espeak-ng is not available; \"" + text + "\" was not spoken";
    return false;
  }
  const EspeakProcess& p = espeak_process();
  const EspeakLibrary& lib = *p.lib;
  out.sample_rate = p.sample_rate;
  const std::string espeak_voice = voice.empty() ? ESPEAKNG_DEFAULT_VOICE : voice;
  if (lib.set_voice_by_name(espeak_voice.c_str()) != ENS_OK) {
    error = "espeak-ng has no voice \"" + espeak_voice + "\"; using its default voice";
    lib.set_voice_by_name(ESPEAKNG_DEFAULT_VOICE);
  }
  lib.set_parameter(espeakRATE, scaled(rate, espeakRATE_NORMAL, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
  lib.set_parameter(espeakPITCH, scaled(pitch, 50, 0, 100), 0);
  lib.set_parameter(espeakVOLUME, scaled(volume, 100, 0, 200), 0);
  g_collecting = &out.samples;
  espeak_ng_STATUS status =
      lib.synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  if (status == ENS_OK) status = lib.synchronize();
  g_collecting = nullptr;
  if (status != ENS_OK) {
    error = "espeak-ng failed on \"" + text + "\": " + status_text(lib, status);
    return false;
  }
  return true;
}

}  // namespace platform
