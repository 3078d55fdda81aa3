// Text to speech on espeak-ng in synchronous mode: each speak renders the whole utterance into
// a PCM clip before it returns.
#include "platform/standins/text_to_speech.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/assets/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"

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

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> wav_bytes(const SpeechClip& clip) {
  const uint32_t data_size = static_cast<uint32_t>(clip.samples.size() * sizeof(int16_t));
  std::vector<uint8_t> out;
  out.reserve(44 + data_size);
  // One byte at a time: GCC 12's overflow check misreads a range insert into reserved space.
  auto tag = [&out](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  put_le(out, 36 + data_size, 4);
  tag("WAVE");
  tag("fmt ");
  put_le(out, 16, 4);  // PCM format chunk size
  put_le(out, 1, 2);   // PCM
  put_le(out, 1, 2);   // mono
  put_le(out, static_cast<uint32_t>(clip.sample_rate), 4);
  put_le(out, static_cast<uint32_t>(clip.sample_rate) * 2, 4);  // bytes per second
  put_le(out, 2, 2);                                            // bytes per frame
  put_le(out, 16, 2);                                           // bits per sample
  tag("data");
  put_le(out, data_size, 4);
  for (int16_t s : clip.samples) put_le(out, static_cast<uint16_t>(s), 2);
  return out;
}

int scaled(float factor, int normal, int lo, int hi) {
  return std::clamp(static_cast<int>(static_cast<float>(normal) * factor + 0.5f), lo, hi);
}

}  // namespace

TextToSpeech::TextToSpeech(Engine& engine) : engine_(engine) {
  ensure_espeak(engine.service<Settings>().get_string("speech.espeak_data_path"), engine.log());
}

const std::vector<Voice>& TextToSpeech::catalogue() {
  // Names the game asks for, mapped to espeak-ng voices with a matching gender variant.
  static const std::vector<Voice> voices = {
      {"Samantha", "en-us+f3"},
      {"Alex", "en-us+m3"},
      {"Victoria", "en-us+f4"},
      {"Daniel", "en+m1"},
  };
  return voices;
}

std::optional<Voice> TextToSpeech::find_voice(const std::string& name) const {
  for (const Voice& v : catalogue())
    if (v.name == name) return v;
  return std::nullopt;
}

bool TextToSpeech::is_available() const {
  return espeak_process().ready;
}

size_t TextToSpeech::speak(const std::string& text, AudioSource* source, const Voice* voice, bool speak_immediately,
                           float rate, float pitch, float volume, const std::string& output_file) {
  SpeechClip clip;
  clip.text = text;
  clip.voice = voice ? voice->name : "";
  clip.interrupt = speak_immediately;
  if (source && source->object()) clip.source_path = source->object()->path();
  ++spoken_count_;

  if (!is_available()) {
    engine_.log().error("speech: espeak-ng is not available; \"" + text + "\" was not spoken");
  } else if (!text.empty()) {
    clip.sample_rate = espeak_process().sample_rate;
    const std::string espeak_voice = voice ? voice->espeak_name : ESPEAKNG_DEFAULT_VOICE;
    if (espeak_ng_SetVoiceByName(espeak_voice.c_str()) != ENS_OK) {
      engine_.log().error("speech: espeak-ng has no voice \"" + espeak_voice + "\"; using its default voice");
      espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
    }
    espeak_ng_SetParameter(espeakRATE, scaled(rate, espeakRATE_NORMAL, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
    espeak_ng_SetParameter(espeakPITCH, scaled(pitch, 50, 0, 100), 0);
    espeak_ng_SetParameter(espeakVOLUME, scaled(volume, 100, 0, 200), 0);
    g_collecting = &clip.samples;
    espeak_ng_STATUS status =
        espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (status == ENS_OK) status = espeak_ng_Synchronize();
    g_collecting = nullptr;
    if (status != ENS_OK) engine_.log().error("speech: espeak-ng failed on \"" + text + "\": " + status_text(status));
  }

  const size_t samples = clip.samples.size();
  total_samples_ += samples;
  engine_.events().record("speech", {{"text", text}, {"voice", clip.voice}, {"samples", samples}});

  if (!output_file.empty() && samples > 0) {
    const std::string path = engine_.device().data_path(output_file);
    if (!path.empty() && !engine_.device().write_file(path, wav_bytes(clip)))
      engine_.log().error("speech: could not write " + path);
  }
  if (samples > 0) {
    if (speak_immediately) pending_.clear();
    pending_.push_back(std::move(clip));
    if (pending_.size() > kMaxPendingClips)
      pending_.erase(pending_.begin(), pending_.end() - static_cast<std::ptrdiff_t>(kMaxPendingClips));
  }
  return samples;
}

std::vector<SpeechClip> TextToSpeech::take_rendered() {
  std::vector<SpeechClip> out;
  out.swap(pending_);
  return out;
}

}  // namespace platform
