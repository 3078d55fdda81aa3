// Text to speech: the game's voices and clips over the host's speech synthesizer.
#include "platform/standins/text_to_speech.h"

#include <algorithm>
#include <cstring>

#include "platform/assets/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"
#include "platform/services/host_services.h"

namespace platform {
namespace {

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

}  // namespace

TextToSpeech::TextToSpeech(Engine& engine)
    : engine_(engine),
      synth_(make_speech_synthesizer(engine.service<Settings>().get_string("speech.espeak_data_path"), engine.log())),
      render_audio_(engine.service<Settings>().get_bool("speech.render_audio", true)) {}

TextToSpeech::~TextToSpeech() = default;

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
  return synth_->is_available();
}

size_t TextToSpeech::speak(const std::string& text, AudioSource* source, const Voice* voice, bool speak_immediately,
                           float rate, float pitch, float volume, const std::string& output_file) {
  SpeechClip clip;
  clip.text = text;
  clip.voice = voice ? voice->name : "";
  clip.interrupt = speak_immediately;
  if (source && source->object()) clip.source_path = source->object()->path();
  ++spoken_count_;

  // Nothing to render: the synthesizer is not even started (espeak-ng costs milliseconds to load,
  // to set up and to switch voices, all for a line nobody hears).
  const bool rendering = render_audio_ || !output_file.empty();
  if (rendering && !is_available()) {
    engine_.log().error("speech: speech synthesis is not available; \"" + text + "\" was not spoken");
  } else if (rendering && !text.empty()) {
    SpeechRender render;
    std::string error;
    const bool ok = synth_->speak(text, voice ? voice->espeak_name : "", rate, pitch, volume, render, error);
    if (!error.empty()) engine_.log().error("speech: " + error);
    if (!ok && error.empty()) engine_.log().error("speech: \"" + text + "\" was not spoken");
    clip.samples = std::move(render.samples);  // what was rendered before a failure still plays
    clip.sample_rate = render.sample_rate;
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
