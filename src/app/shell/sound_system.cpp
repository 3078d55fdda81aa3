// Audio sources to the speakers; see sound_system.h.
#include "app/shell/sound_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/assets/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/standins/text_to_speech.h"

namespace shell {

namespace {

// Asking ALSA for a device on a machine without one fills stderr with its complaints, so look for
// a sound server or a sound card first. SDL_AUDIODRIVER set by the user always gets its try.
bool has_sound_output() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"))
    if (fs::exists(fs::path(rt) / "pulse" / "native", ec) || fs::exists(fs::path(rt) / "pipewire-0", ec)) return true;
  return fs::is_directory("/dev/snd", ec) && !fs::is_empty("/dev/snd", ec);
}

}  // namespace

SoundSystem::SoundSystem() = default;

SoundSystem::~SoundSystem() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (opened_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundSystem::open(std::string& error) {
  if (!has_sound_output()) {
    error = "no sound server or sound card found";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  opened_subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  // No callback: the queue is filled from the main thread, and SDL converts to the device's format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    error = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

platform::AudioSource* SoundSystem::resolve(platform::Engine& engine, const std::string& path,
                                            const std::string& clip) {
  platform::SceneObject* o = engine.find_any(path);
  if (!o) return nullptr;
  auto all = o->get_components<platform::AudioSource>();
  if (all.empty()) return nullptr;
  for (platform::AudioSource* a : all)
    if (a->clip == clip) return a;
  return all.front();
}

void SoundSystem::handle(platform::Engine& engine, const platform::Event& event) {
  // Every button clicks, whatever screen it is on.
  if (event.kind == "button click") {
    mixer_.play_one_shot(kUiSource, "click");
    return;
  }
  if (event.kind != "audio") return;
  if (!song_dir_set_) {
    mixer_.set_song_dir(engine.asset_dir() + "/music");
    song_dir_set_ = true;
  }
  const std::string path = event.fields.value("object", "");
  const std::string action = event.fields.value("action", "");
  const std::string clip = event.fields.value("clip", "");
  platform::AudioSource* src = resolve(engine, path, clip);
  if (!src) return;
  const uint64_t id = src->id();
  sources_[id] = src;
  bool known = true;
  if (action == "play")
    known = mixer_.play(id, clip, src->loop);
  else if (action == "play once")
    known = mixer_.play_one_shot(id, clip);
  else if (action == "pause")
    mixer_.set_paused(id, true);
  else if (action == "unpause")
    mixer_.set_paused(id, false);
  else if (action == "stop")
    mixer_.stop(id);
  for (const std::string& e : mixer_.take_song_errors()) engine.log().error("shell: song not played: " + e);
  if (!known && !clip.empty() && unknown_clips_.insert(clip).second)
    engine.log().info("shell: no sound for the clip \"" + clip + "\" (" + path + ")");
}

bool SoundSystem::prepare_next_song(platform::Engine& engine) {
  if (!songs_listed_) {
    songs_listed_ = true;
    const std::string dir = engine.asset_dir() + "/music";
    if (!song_dir_set_) {
      mixer_.set_song_dir(dir);
      song_dir_set_ = true;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.path().extension() == ".json") songs_to_prepare_.push_back(entry.path().stem().string());
    std::sort(songs_to_prepare_.rbegin(), songs_to_prepare_.rend());
  }
  if (songs_to_prepare_.empty()) return false;
  // A song that cannot be read is logged with the next sound the game plays.
  mixer_.prepare_song(songs_to_prepare_.back());
  songs_to_prepare_.pop_back();
  return true;
}

void SoundSystem::catch_up(platform::Engine& engine) {
  mixer_.set_song_dir(engine.asset_dir() + "/music");
  song_dir_set_ = true;
  for (platform::AudioSource* src : engine.find_objects_of_type<platform::AudioSource>()) {
    if (!src->is_playing() || src->clip.empty() || sources_.count(src->id())) continue;
    sources_[src->id()] = src;
    caught_up_.push_back(src->id());
  }
}

void SoundSystem::play_speech(platform::Engine& engine) {
  if (!engine.has_service<platform::TextToSpeech>()) return;
  for (const platform::SpeechClip& clip : engine.service<platform::TextToSpeech>().take_rendered()) {
    if (clip.interrupt) mixer_.stop_streams();
    float gain = 1;
    if (!clip.source_path.empty())
      if (platform::AudioSource* s = resolve(engine, clip.source_path, ""))
        gain = s->mute ? 0.0f : std::max(0.0f, s->volume);
    std::vector<float> samples(clip.samples.size());
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(clip.samples[i]) / 32768.0f;
    mixer_.play_stream(samples, clip.sample_rate, gain);
  }
}

void SoundSystem::update(platform::Engine& engine, double dt) {
  // What was caught up starts on the second frame: rendering a song takes a good part of a second
  // in a browser, and the first frame (the end of a page's loading screen) must not wait for it.
  if (!caught_up_.empty() && updates_++ > 0) {
    for (uint64_t id : caught_up_) {
      auto it = sources_.find(id);
      platform::AudioSource* src = it != sources_.end() ? it->second.get() : nullptr;
      if (src && src->is_playing() && !src->clip.empty()) mixer_.play(id, src->clip, src->loop);
    }
    caught_up_.clear();
  }
  for (auto it = sources_.begin(); it != sources_.end();) {
    if (platform::AudioSource* s = it->second.get()) {
      mixer_.set_gain(it->first, s->mute ? 0.0f : std::max(0.0f, s->volume));
      ++it;
    } else {
      it = sources_.erase(it);
    }
  }
  mixer_.drop_sources([&](uint64_t id) { return id == kUiSource || sources_.count(id) != 0; });

  // The player's volumes, as the game's options put them in the settings.
  const auto& settings = engine.service<platform::Settings>();
  mixer_.set_channel_gain(Channel::Music, static_cast<float>(settings.get_double("audio.music_volume", 1)));
  mixer_.set_channel_gain(Channel::Effects, static_cast<float>(settings.get_double("audio.effects_volume", 1)));
  mixer_.set_channel_gain(Channel::Speech, static_cast<float>(settings.get_double("audio.speech_volume", 1)));
  const float master = std::clamp(engine.listener_volume(), 0.0f, 1.0f);
  size_t frames = 0;
  if (device_) {
    // Keep about 80 ms queued: enough to ride out a slow frame, little enough to feel immediate.
    const size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(float);
    const size_t target = kSampleRate * 8 / 100;
    frames = queued < target ? target - queued : 0;
  } else {
    owed_samples_ += dt * kSampleRate;
    frames = static_cast<size_t>(owed_samples_);
    owed_samples_ -= static_cast<double>(frames);
  }
  if (frames == 0) return;
  buffer_.resize(frames);
  mixer_.mix(buffer_.data(), frames, master);
  if (device_) SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(frames * sizeof(float)));
}

}  // namespace shell
