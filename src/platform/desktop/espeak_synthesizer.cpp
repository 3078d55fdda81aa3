// espeak-ng in synchronous mode: each speak renders the whole utterance into PCM before it returns.
#include "platform/desktop/espeak_synthesizer.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>

#include "platform/core/log.h"

namespace platform {
namespace {

// espeak-ng is one per process and cannot be set up again after espeak_ng_Terminate (synthesis
// then hangs), so it is initialised once, on the first success, and left to the process exit.
// A failed attempt leaves nothing behind, so a later engine may try again.
struct EspeakProcess {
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

std::string status_text(espeak_ng_STATUS status) {
  char buffer[256] = {};
  espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
  return buffer;
}

bool ensure_espeak(const std::string& data_path, Log& log) {
  EspeakProcess& p = espeak_process();
  if (p.ready) {
    if (data_path != p.data_path)
      log.info("speech: espeak-ng is already running on its first data folder; \"" + data_path + "\" is not used");
    return true;
  }
  // Hazard: a path that is not a folder silently falls back to the library's default folder.
  espeak_ng_InitializePath(data_path.empty() ? nullptr : data_path.c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  if (context) espeak_ng_ClearErrorContext(&context);
  const std::string where = data_path.empty() ? "its default data folder" : data_path;
  if (status != ENS_OK) {
    log.error("speech: espeak-ng could not load its data from " + where + ": " + status_text(status));
    return false;
  }
  status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (status != ENS_OK) {
    log.error("speech: espeak-ng output could not be set up: " + status_text(status));
    return false;
  }
  espeak_SetSynthCallback(&collect_samples);
  p.ready = true;
  p.data_path = data_path;
  p.sample_rate = espeak_ng_GetSampleRate();
  return true;
}

int scaled(float factor, int normal, int lo, int hi) {
  return std::clamp(static_cast<int>(static_cast<float>(normal) * factor + 0.5f), lo, hi);
}

}  // namespace

EspeakSynthesizer::EspeakSynthesizer(const std::string& data_path, Log& log) {
  ensure_espeak(data_path, log);
}

bool EspeakSynthesizer::is_available() const {
  return espeak_process().ready;
}

bool EspeakSynthesizer::speak(const std::string& text, const std::string& voice, float rate, float pitch, float volume,
                              SpeechRender& out, std::string& error) {
  if (!is_available()) {
    error = "espeak-ng is not available; \"" + text + "\" was not spoken";
    return false;
  }
  out.sample_rate = espeak_process().sample_rate;
  const std::string espeak_voice = voice.empty() ? ESPEAKNG_DEFAULT_VOICE : voice;
  if (espeak_ng_SetVoiceByName(espeak_voice.c_str()) != ENS_OK) {
    error = "espeak-ng has no voice \"" + espeak_voice + "\"; using its default voice";
    espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
  }
  espeak_ng_SetParameter(espeakRATE, scaled(rate, espeakRATE_NORMAL, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
  espeak_ng_SetParameter(espeakPITCH, scaled(pitch, 50, 0, 100), 0);
  espeak_ng_SetParameter(espeakVOLUME, scaled(volume, 100, 0, 200), 0);
  if (!out.want_samples) return true;
  g_collecting = &out.samples;
  espeak_ng_STATUS status =
      espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  if (status == ENS_OK) status = espeak_ng_Synchronize();
  g_collecting = nullptr;
  if (status != ENS_OK) {
    error = "espeak-ng failed on \"" + text + "\": " + status_text(status);
    return false;
  }
  return true;
}

}  // namespace platform
