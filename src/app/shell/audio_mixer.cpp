// The main-thread mixer of audio-source voices; see audio_mixer.h.
#include "app/shell/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace shell {

AudioMixer::AudioMixer(int sample_rate) : rate_(sample_rate) {
  for (ClipKind k : {ClipKind::Spray, ClipKind::Weld, ClipKind::Screw, ClipKind::Lift, ClipKind::Click})
    clips_[k] = std::make_shared<const std::vector<float>>(synthesize_clip(k, rate_));
}

AudioMixer::Samples AudioMixer::clip(std::string_view name) const {
  auto kind = clip_kind_for(name);
  if (!kind) return nullptr;
  return clips_.at(*kind);
}

bool AudioMixer::play(uint64_t source, std::string_view clip_name, bool loop) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source && v.main; });
  sources_[source].paused = false;
  Samples s = clip(clip_name);
  if (!s) return false;
  voices_.push_back({source, s, 0, loop, true, 1});
  return true;
}

bool AudioMixer::play_one_shot(uint64_t source, std::string_view clip_name, float volume_scale) {
  Samples s = clip(clip_name);
  if (!s) return false;
  sources_.try_emplace(source);
  voices_.push_back({source, s, 0, false, false, volume_scale});
  return true;
}

void AudioMixer::set_paused(uint64_t source, bool paused) {
  sources_[source].paused = paused;
}

void AudioMixer::stop(uint64_t source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source; });
  sources_[source].paused = false;
}

void AudioMixer::set_gain(uint64_t source, float gain) {
  sources_[source].gain = gain;
}

void AudioMixer::drop_sources(const std::function<bool(uint64_t)>& keep) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source != 0 && !keep(v.source); });
  std::erase_if(sources_, [&](const auto& entry) { return !keep(entry.first); });
}

void AudioMixer::play_stream(const std::vector<float>& samples, int sample_rate, float gain) {
  if (samples.empty() || sample_rate <= 0) return;
  auto out = std::make_shared<std::vector<float>>();
  if (sample_rate == rate_) {
    *out = samples;
  } else {
    // Linear resampling is plenty for speech at these rates.
    const double step = static_cast<double>(sample_rate) / rate_;
    const size_t n = static_cast<size_t>(static_cast<double>(samples.size()) / step);
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
      double src = static_cast<double>(i) * step;
      size_t a = static_cast<size_t>(src);
      size_t b = std::min(a + 1, samples.size() - 1);
      float f = static_cast<float>(src - static_cast<double>(a));
      (*out)[i] = samples[a] * (1 - f) + samples[b] * f;
    }
  }
  voices_.push_back({0, std::move(out), 0, false, false, gain});
}

bool AudioMixer::is_stream_playing() const {
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source == 0; });
}

void AudioMixer::stop_streams() {
  std::erase_if(voices_, [](const Voice& v) { return v.source == 0; });
}

bool AudioMixer::is_source_sounding(uint64_t source) const {
  auto it = sources_.find(source);
  if (it != sources_.end() && it->second.paused) return false;
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == source; });
}

void AudioMixer::mix(float* out, size_t frames, float master) {
  std::fill(out, out + frames, 0.0f);
  for (Voice& v : voices_) {
    float gain = v.scale;
    if (v.source != 0) {
      const Source& s = sources_[v.source];
      if (s.paused) continue;
      gain *= s.gain;
    }
    const std::vector<float>& samples = *v.samples;
    for (size_t i = 0; i < frames && v.position < samples.size(); ++i) {
      out[i] += samples[v.position++] * gain;
      if (v.loop && v.position == samples.size()) v.position = 0;
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.samples->size(); });
  for (size_t i = 0; i < frames; ++i) out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
}

}  // namespace shell
