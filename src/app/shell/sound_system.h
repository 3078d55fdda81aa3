// The game's sound: follows what the scene's audio sources are asked to do (from the engine's
// "audio" events), mixes it with the listener volume and keeps SDL's audio queue filled.
//
// Without an audio device (a server, a CI machine) everything still runs and the mix is dropped,
// so voices end on time either way.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/audio_mixer.h"
#include "platform/assets/audio_source.h"
#include "platform/core/event_log.h"

namespace platform {
class Engine;
}

namespace shell {

class SoundSystem {
 public:
  static constexpr int kSampleRate = 48000;
  // The mixer source of the buttons' clicks, which belong to no scene source.
  static constexpr uint64_t kUiSource = ~uint64_t{0};

  SoundSystem();
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // Opens the default output; false (and the reason) when there is none, and the mixer runs silent.
  bool open(std::string& error);
  bool has_device() const { return device_ != 0; }

  // One event recorded by the engine; "audio" events drive the sources, others are ignored.
  void handle(platform::Engine& engine, const platform::Event& event);
  // Once a frame, after the engine's step: source volumes and mutes, destroyed sources, and
  // `dt` seconds of real time of mix for the device (about 80 ms ahead of what it plays).
  void update(platform::Engine& engine, double dt);

  // Starts what the scene's sources were asked to play before the sound followed the engine
  // (the first scene loads before the window opens), so the first screen is not silent; they
  // start with the second frame's update.
  void catch_up(platform::Engine& engine);

  // Renders the next song of the game's music folder (one a call: a minute of music takes a
  // good part of a frame), so no screen's first frames wait for their song; false once all are.
  bool prepare_next_song(platform::Engine& engine);

  // Plays the clips the speech service rendered since the last call.
  void play_speech(platform::Engine& engine);

  AudioMixer& mixer() { return mixer_; }

 private:
  platform::AudioSource* resolve(platform::Engine& engine, const std::string& path, const std::string& clip);

  AudioMixer mixer_{kSampleRate};
  SDL_AudioDeviceID device_ = 0;
  bool opened_subsystem_ = false;
  std::map<uint64_t, platform::Ref<platform::AudioSource>> sources_;
  std::set<std::string> unknown_clips_;
  std::vector<float> buffer_;
  double owed_samples_ = 0;
  bool song_dir_set_ = false;        // for the silent run: samples of real time not mixed yet
  std::vector<uint64_t> caught_up_;  // sources to start on the second frame
  int updates_ = 0;
  bool songs_listed_ = false;
  std::vector<std::string> songs_to_prepare_;  // last first
};

}  // namespace shell
