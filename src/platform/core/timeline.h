// Timeline assets (assets/timelines/NAME.json) and the director component that plays them in game
// time. Tracks: activation (an object active between two times) and signals (bound operations
// raised when the playhead passes their time).
//
//   { "duration": 6.0,
//     "tracks": [
//       { "type": "activation", "target": "Cutscenes/FirstCutscene", "start": 0, "end": 6, "post": "inactive" },
//       { "type": "signal", "time": 0.0, "events": [ {"target": "GameManager", "type": "GameManager", "op": "UIStatus",
//       "arg": false} ] } ] }
//
// Targets are paths from the root of the scene that plays the timeline; they are resolved when a
// director starts the asset, and a missing one is logged and skipped.
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/type_builder.h"

namespace platform {

struct TimelineTrack {
  enum class Type { Activation, Signal } type = Type::Activation;
  std::string target;  // activation
  double start = 0, end = 0;
  enum class Post { LeaveAsIs, Active, Inactive, Revert } post = Post::LeaveAsIs;
  double time = 0;        // signal
  nlohmann::json events;  // signal bindings, resolved against the playing scene
};

struct TimelineAsset {
  std::string name;
  double duration = 0;
  std::vector<TimelineTrack> tracks;
};

// Parses a timeline file's JSON; nullptr and a message naming the track and field on a fault.
std::shared_ptr<TimelineAsset> parse_timeline(const std::string& name, const nlohmann::json& j, std::string& error);

class PlayableDirector : public Component {
  TORVANE_TYPE(PlayableDirector)
 public:
  std::shared_ptr<const TimelineAsset> playableAsset;
  bool playOnAwake = false;

  // Starts an asset from time 0, replacing whatever played.
  void Play(std::shared_ptr<const TimelineAsset> asset);
  void Play() { Play(playableAsset); }
  void Stop();
  bool is_playing() const { return playing_; }
  double time() const { return time_; }
  // Moves the playhead; signals between the old and new time are not raised.
  void set_time(double t);
  double duration() const { return playableAsset ? playableAsset->duration : 0.0; }
  // Raised when playback reaches the end or is stopped.
  EventList stopped;

  // Called by the engine once a frame with the game-time delta.
  void advance(double dt);

 private:
  void apply_activation(double t);
  void finish();
  bool playing_ = false;
  double time_ = 0;
  std::vector<bool> fired_;
  std::vector<int> revert_state_;  // -1 unknown, 0 inactive, 1 active: for Post::Revert
};

}  // namespace platform
