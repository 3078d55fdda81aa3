// The main-thread mixer of audio-source voices; see audio_mixer.h.
#include "app/shell/audio_mixer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/shell/music_synth.h"

namespace shell {

AudioMixer::AudioMixer(int sample_rate, std::string song_dir) : rate_(sample_rate), song_dir_(std::move(song_dir)) {
  for (ClipKind k : kAllClipKinds) clips_[k] = std::make_shared<const std::vector<float>>(synthesize_clip(k, rate_));
}

void AudioMixer::set_channel_gain(Channel channel, float gain) {
  gains_[static_cast<int>(channel)] = std::clamp(std::isfinite(gain) ? gain : 1.0f, 0.0f, 1.0f);
}

float AudioMixer::channel_gain(Channel channel) const {
  return gains_[static_cast<int>(channel)];
}

std::string AudioMixer::current_song() const {
  for (const Voice& v : voices_)
    if (!v.song.empty() && v.fade_target > 0) return v.song;
  return "";
}

std::vector<std::string> AudioMixer::take_song_errors() {
  return std::exchange(song_errors_, {});
}

// Songs are rendered the first time they are asked for (a fraction of a second for a minute of
// music) and kept: the menus and the workshop ask for the same two again and again.
AudioMixer::Samples AudioMixer::song(std::string_view name) {
  if (song_dir_.empty() || name.empty() || name.size() > 64) return nullptr;
  // Clip names are scene data; only plain names reach the file system.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return nullptr;
  if (auto it = songs_.find(name); it != songs_.end()) return it->second;
  Samples samples;
  const std::string path = song_dir_ + "/" + std::string(name) + ".json";
  std::ifstream in(path);
  if (in) {
    Song parsed;
    std::string error;
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded())
      song_errors_.push_back(path + ": not valid JSON");
    else if (!parse_song(doc, parsed, error))
      song_errors_.push_back(path + ": " + error);
    else
      samples = std::make_shared<const std::vector<float>>(render_song(parsed, rate_));
  }
  songs_.emplace(std::string(name), samples);
  return samples;
}

bool AudioMixer::play_song(uint64_t source, const std::string& name, Samples samples, bool loop) {
  sources_[source].paused = false;
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source && v.main && v.song != name; });
  for (Voice& v : voices_)
    if (!v.song.empty() && v.song != name) v.fade_target = 0;
  // The next screen asking for the song already playing (or still fading out with the screen
  // before) takes it over where it is.
  Voice* same = nullptr;
  for (Voice& v : voices_)
    if (v.song == name && (!same || v.fade > same->fade)) same = &v;
  if (same) {
    same->source = source;
    same->orphan = false;
    same->main = true;
    same->fade_target = 1;
    for (Voice& v : voices_)
      if (&v != same && v.song == name) v.fade_target = 0;
    return true;
  }
  Voice v{source, std::move(samples), 0, loop, true, 1};
  v.song = name;
  v.fade = 0;
  voices_.push_back(std::move(v));
  return true;
}

AudioMixer::Samples AudioMixer::clip(std::string_view name) const {
  auto kind = clip_kind_for(name);
  if (!kind) return nullptr;
  return clips_.at(*kind);
}

bool AudioMixer::play(uint64_t source, std::string_view clip_name, bool loop) {
  if (!clip_kind_for(clip_name))
    if (Samples music = song(clip_name)) return play_song(source, std::string(clip_name), std::move(music), loop);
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
  // The same clip asked for twice before it was heard (a button's own click and the UI's) sounds once.
  for (const Voice& v : voices_)
    if (!v.main && v.position == 0 && v.samples == s) return true;
  voices_.push_back({source, s, 0, false, false, volume_scale});
  return true;
}

void AudioMixer::set_paused(uint64_t source, bool paused) {
  sources_[source].paused = paused;
}

void AudioMixer::stop(uint64_t source) {
  // A stopped song fades rather than cutting off mid-note.
  for (Voice& v : voices_)
    if (!v.song.empty() && v.source == source && !v.orphan) {
      v.orphan = true;
      v.last_gain = sources_[source].gain;
      v.fade_target = 0;
    }
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source && !v.orphan; });
  sources_[source].paused = false;
}

void AudioMixer::set_gain(uint64_t source, float gain) {
  sources_[source].gain = gain;
}

void AudioMixer::drop_sources(const std::function<bool(uint64_t)>& keep) {
  for (Voice& v : voices_)
    if (!v.song.empty() && !v.orphan && !keep(v.source)) {
      v.orphan = true;
      v.last_gain = sources_[v.source].paused ? 0.0f : sources_[v.source].gain;
      v.fade_target = 0;
    }
  std::erase_if(voices_, [&](const Voice& v) { return v.source != 0 && !v.orphan && !keep(v.source); });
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
  // Streams are the voices of no source (music voices whose source went keep theirs).
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.source == 0; });
}

void AudioMixer::stop_streams() {
  std::erase_if(voices_, [](const Voice& v) { return v.source == 0; });
}

bool AudioMixer::is_source_sounding(uint64_t source) const {
  auto it = sources_.find(source);
  if (it != sources_.end() && it->second.paused) return false;
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.source == source && !v.orphan && v.fade_target > 0; });
}

void AudioMixer::mix(float* out, size_t frames, float master) {
  std::fill(out, out + frames, 0.0f);
  const bool speaking = is_stream_playing();
  const float fade_step = 1.0f / (kCrossfadeSeconds * static_cast<float>(rate_));
  // The dip under speech is quicker going down than coming back, so a line is never masked.
  const float duck_target = speaking ? kDuckedLevel : 1.0f;
  const float duck_step = (speaking ? 4.0f : 1.0f) / static_cast<float>(rate_);
  const float duck_start = duck_;
  for (Voice& v : voices_) {
    const bool music = !v.song.empty();
    float gain = v.scale;
    if (v.source == 0) {
      gain *= gains_[static_cast<int>(Channel::Speech)];
    } else if (v.orphan) {
      gain *= v.last_gain;
    } else {
      const Source& s = sources_[v.source];
      if (s.paused) continue;
      gain *= s.gain;
    }
    if (music)
      gain *= gains_[static_cast<int>(Channel::Music)];
    else if (v.source != 0)
      gain *= gains_[static_cast<int>(Channel::Effects)];
    const std::vector<float>& samples = *v.samples;
    float duck = duck_start;
    for (size_t i = 0; i < frames && v.position < samples.size(); ++i) {
      float g = gain;
      if (music) {
        v.fade = v.fade < v.fade_target ? std::min(v.fade_target, v.fade + fade_step)
                                        : std::max(v.fade_target, v.fade - fade_step);
        duck = duck < duck_target ? std::min(duck_target, duck + duck_step) : std::max(duck_target, duck - duck_step);
        g *= v.fade * duck;
      }
      out[i] += samples[v.position++] * g;
      if (v.loop && v.position == samples.size()) v.position = 0;
    }
  }
  // The dip moves with time whether or not music is playing, so a song starting mid-line starts low.
  for (size_t i = 0; i < frames; ++i)
    duck_ = duck_ < duck_target ? std::min(duck_target, duck_ + duck_step) : std::max(duck_target, duck_ - duck_step);
  std::erase_if(voices_, [](const Voice& v) {
    return (!v.loop && v.position >= v.samples->size()) || (!v.song.empty() && v.fade_target == 0 && v.fade == 0);
  });
  for (size_t i = 0; i < frames; ++i) out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
}

}  // namespace shell
