// The engine's own components: physics volumes, visuals, camera, audio and animation.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/type_builder.h"

namespace platform {

// Axis-aligned box in world space (rotation is folded into a bounding box). Triggers report
// enter and exit on the physics step for pairs where one side is a trigger and one side has a
// Rigidbody on its object or an ancestor. Disabling a collider or deactivating its object drops
// its contacts without an exit call; enabling it again gives a fresh enter.
class BoxCollider : public Component {
  TORVANE_TYPE(BoxCollider)
 public:
  Vec3 center{};
  Vec3 size{1, 1, 1};
  bool isTrigger = false;
  // World-space bounds.
  Vec3 world_min() const;
  Vec3 world_max() const;
  bool overlaps(const BoxCollider& other) const;
};

class Rigidbody : public Component {
  TORVANE_TYPE(Rigidbody)
 public:
  bool isKinematic = true;
};

// Shows an object on the mini-map.
class MapMarker : public Component {
  TORVANE_TYPE(MapMarker)
 public:
  Color color{1, 0.8f, 0.1f, 1};
  std::string icon;
};

// A simple shape for the renderer: "box", "cylinder", "sphere", "capsule" or "plane".
class MeshPrimitive : public Component {
  TORVANE_TYPE(MeshPrimitive)
 public:
  std::string shape = "box";
  Vec3 size{1, 1, 1};
  Color color{0.8f, 0.8f, 0.8f, 1};
  bool glow = false;  // zone indicators and particles draw soft and unlit
};

class Camera : public Component {
  TORVANE_TYPE(Camera)
 public:
  float depth = 0;
  float fieldOfView = 60;
  float nearClip = 0.1f;
  float farClip = 500;
  Color background{0.25f, 0.3f, 0.35f, 1};
};

class Light : public Component {
  TORVANE_TYPE(Light)
 public:
  std::string kind = "directional";
  Color color{1, 1, 1, 1};
  float intensity = 1;
};

// A particle emitter stand-in: active while playing; the renderer draws a few small sprites.
class ParticleSystem : public Component {
  TORVANE_TYPE(ParticleSystem)
 public:
  bool playOnAwake = true;
  Color color{1, 1, 1, 1};
  void Play();
  void Stop();
  bool is_playing() const { return playing_; }

 private:
  bool playing_ = false;
  friend class Engine;
};

// Plays named clips. The clips are synthesized by the host (no sound files); every call is
// recorded as an "audio" event so headless runs can check what was heard.
class AudioSource : public Component {
  TORVANE_TYPE(AudioSource)
 public:
  std::string clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  void Play();
  void PlayOneShot(const std::string& clip_name);
  void Pause();
  void UnPause();
  void Stop();
  bool is_playing() const { return playing_ && !paused_; }
  bool is_paused() const { return paused_; }
  // Seconds of game time since Play, for the host's mixer.
  double play_started_at() const { return started_at_; }

 private:
  bool playing_ = false;
  bool paused_ = false;
  double started_at_ = 0;
  void record(const char* what, const std::string& clip_name);
};

// Animation controller: named bool flags and triggers, states played by name, an avatar.
// No skeletal animation: the state machine is what the game logic reads and writes.
class Animator : public Component {
  TORVANE_TYPE(Animator)
 public:
  std::string avatar;
  std::string defaultState = "Idle";
  std::vector<std::string> bools;  // flags the controller declares (others are still accepted)

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool has_trigger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void Play(const std::string& state);
  const std::string& current_state() const;  // layer 0
  void set_avatar(const std::string& a);

 private:
  std::map<std::string, bool> bool_values_;
  std::map<std::string, float> float_values_;
  std::map<std::string, bool> triggers_;
  std::string state_;
};

}  // namespace platform
