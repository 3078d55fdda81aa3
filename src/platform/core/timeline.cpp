// Timeline assets and the director that plays them.
#include "platform/core/timeline.h"

#include "platform/core/engine.h"
#include "platform/core/engine_ref_resolver.h"
#include "platform/core/image.h"

namespace platform {

// Turns timeline JSON into an asset and plays it on a director. parse_timeline checks the duration
// and each track and returns nullptr at the first fault. Play resets the playhead, the fired flags
// and the saved active states; advance then moves time on, raises due signals, switches activation
// targets and calls finish once the duration is reached. fired_ and revert_state_ run parallel to
// the asset's tracks and are sized in Play.
std::shared_ptr<TimelineAsset> parse_timeline(const std::string& name, const nlohmann::json& j, std::string& error) {
  if (!j.is_object()) {
    error = "a timeline must be a JSON object";
    return nullptr;
  }
  auto asset = std::make_shared<TimelineAsset>();
  asset->name = name;
  if (!j.contains("duration") || !j["duration"].is_number() || j["duration"].get<double>() < 0) {
    error = "duration: expected a number of seconds, 0 or more";
    return nullptr;
  }
  asset->duration = j["duration"].get<double>();
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) {
      error = "tracks: expected a list";
      return nullptr;
    }
    for (size_t i = 0; i < j["tracks"].size(); ++i) {
      const auto& t = j["tracks"][i];
      std::string where = "tracks[" + std::to_string(i) + "]";
      if (!t.is_object() || !t.contains("type") || !t["type"].is_string()) {
        error = where + ": expected an object with a \"type\"";
        return nullptr;
      }
      TimelineTrack tr;
      std::string type = t["type"];
      if (type == "activation") {
        tr.type = TimelineTrack::Type::Activation;
        if (!t.contains("target") || !t["target"].is_string()) {
          error = where + ".target: expected an object path";
          return nullptr;
        }
        tr.target = t["target"];
        tr.start = t.value("start", 0.0);
        // Without an "end" the track lasts as long as the asset: with duration 6 it covers 0 up
        // to, but not including, 6.
        tr.end = t.value("end", asset->duration);
        std::string post = t.value("post", std::string("leave"));
        if (post == "leave")
          tr.post = TimelineTrack::Post::LeaveAsIs;
        else if (post == "active")
          tr.post = TimelineTrack::Post::Active;
        else if (post == "inactive")
          tr.post = TimelineTrack::Post::Inactive;
        else if (post == "revert")
          tr.post = TimelineTrack::Post::Revert;
        else {
          error = where + ".post: expected leave, active, inactive or revert";
          return nullptr;
        }
      } else if (type == "signal") {
        tr.type = TimelineTrack::Type::Signal;
        if (!t.contains("time") || !t["time"].is_number()) {
          error = where + ".time: expected a number of seconds";
          return nullptr;
        }
        tr.time = t["time"];
        // Just the outer shape is checked here; a faulty binding shows up as a log line in
        // advance, not as a parse error.
        tr.events = t.value("events", nlohmann::json::array());
        if (!tr.events.is_array()) {
          error = where + ".events: expected a list of bindings";
          return nullptr;
        }
      } else {
        error = where + ".type: unknown track type \"" + type + "\"";
        return nullptr;
      }
      asset->tracks.push_back(std::move(tr));
    }
  }
  return asset;
}

void PlayableDirector::reflect(TypeBuilder<PlayableDirector>& t) {
  t.field("playableAsset", &PlayableDirector::playableAsset).field("playOnAwake", &PlayableDirector::playOnAwake);
  t.field("stopped", &PlayableDirector::stopped);
  t.op("Stop", &PlayableDirector::Stop);
}
TORVANE_REGISTER(PlayableDirector)

namespace {
SceneObject* resolve_in_scene(Engine& e, const std::string& path) {
  return e.find_any(path);
}
}  // namespace

// A null asset ends whatever was playing, logs an error and leaves the director idle. The pointer
// comes by value, so Play() can pass playableAsset itself.
void PlayableDirector::Play(std::shared_ptr<const TimelineAsset> asset) {
  if (playing_) {
    // Replacing a running asset: the old one does not get its end.
    playing_ = false;
  }
  playableAsset = std::move(asset);
  if (!playableAsset) {
    engine().log().error(object()->path() + ": PlayableDirector has no timeline to play");
    return;
  }
  time_ = 0;
  fired_.assign(playableAsset->tracks.size(), false);
  revert_state_.assign(playableAsset->tracks.size(), -1);
  // The states must be read before apply_activation(0) changes them. A target that isn't found
  // keeps -1, and finish then has nothing to revert.
  for (size_t i = 0; i < playableAsset->tracks.size(); ++i) {
    const auto& tr = playableAsset->tracks[i];
    if (tr.type == TimelineTrack::Type::Activation)
      if (SceneObject* o = resolve_in_scene(engine(), tr.target)) revert_state_[i] = o->active_self() ? 1 : 0;
  }
  playing_ = true;
  engine().events().record("timeline play", {{"object", object()->path()}, {"asset", playableAsset->name}});
  apply_activation(0);
  // Raises signals at time 0 within this call, and finishes an asset of duration 0 at once.
  // playing_ must already be true, or advance would return without doing anything.
  advance(0);
}

// Ends early through finish, so post states and the stopped event apply just as at the natural
// end; on an idle director nothing is raised.
void PlayableDirector::Stop() {
  if (!playing_) return;
  finish();
}

void PlayableDirector::set_time(double t) {
  time_ = t;
  if (!playableAsset) return;
  // Signals before the new time count as passed.
  for (size_t i = 0; i < playableAsset->tracks.size(); ++i) {
    // The test is strict: after set_time(3) a signal at 2.9 is passed, while one at 3 is still due
    // on the next advance. Moving back does not clear flags.
    const auto& tr = playableAsset->tracks[i];
    if (tr.type == TimelineTrack::Type::Signal && tr.time < t) fired_[i] = true;
  }
  if (playing_) apply_activation(t);
}

// Looks targets up by path on each call, so an object that appears later is picked up and one that
// isn't found is skipped.
void PlayableDirector::apply_activation(double t) {
  for (const auto& tr : playableAsset->tracks) {
    if (tr.type != TimelineTrack::Type::Activation) continue;
    SceneObject* o = resolve_in_scene(engine(), tr.target);
    if (!o) continue;
    // The range is half-open: with start 0 and end 6 the object is on at 5.99 and off at 6, so a
    // track starting at 6 takes over without overlap.
    bool on = t >= tr.start && t < tr.end;
    o->set_active(on);
  }
}

void PlayableDirector::advance(double dt) {
  if (!playing_ || !playableAsset) return;
  time_ += dt;
  auto asset = playableAsset;  // a signal may start another asset on this director
  // Due signals go out in track order, not time order. The loop conditions are tested again for
  // each track because a handler may stop this director or give it another asset, and fired_ then
  // belongs to that one.
  for (size_t i = 0; i < asset->tracks.size() && playing_ && asset == playableAsset; ++i) {
    const auto& tr = asset->tracks[i];
    if (tr.type != TimelineTrack::Type::Signal || fired_[i] || tr.time > time_) continue;
    // Set before the handlers run, so one that leads back into advance does not raise the same
    // signal again.
    fired_[i] = true;
    // Signals bind against the scene as it stands now, so they are parsed when raised.
    EngineRefResolver resolver(engine());
    EventList list;
    for (const auto& b : tr.events) {
      EventBinding eb;
      std::string err;
      if (parse_event_binding(b, resolver, eb, err))
        list.bindings.push_back(eb);
      else
        engine().log().error("timeline " + asset->name + " signal at " + std::to_string(tr.time) + ": " + err);
    }
    engine().events().record("timeline signal", {{"asset", asset->name}, {"time", tr.time}});
    list.invoke();
  }
  if (!playing_ || asset != playableAsset) return;
  // Runs after the signals, so a track has the last word over its target's active state in this
  // frame.
  apply_activation(time_);
  if (time_ >= asset->duration) finish();
}

// Applies each track's post state, then raises stopped. playing_ is cleared first and the event
// comes last, so a handler may call Play without the rest of this method undoing the new start.
void PlayableDirector::finish() {
  playing_ = false;
  if (playableAsset) {
    for (size_t i = 0; i < playableAsset->tracks.size(); ++i) {
      const auto& tr = playableAsset->tracks[i];
      if (tr.type != TimelineTrack::Type::Activation) continue;
      SceneObject* o = resolve_in_scene(engine(), tr.target);
      if (!o) continue;
      switch (tr.post) {
        // Keeps what the last apply_activation set: inactive after a natural end if the track's
        // end equals the duration, but possibly active after Stop partway.
        case TimelineTrack::Post::LeaveAsIs:
          break;
        case TimelineTrack::Post::Active:
          o->set_active(true);
          break;
        case TimelineTrack::Post::Inactive:
          o->set_active(false);
          break;
        case TimelineTrack::Post::Revert:
          if (revert_state_[i] >= 0) o->set_active(revert_state_[i] == 1);
          break;
      }
    }
  }
  engine().events().record("timeline stopped",
                           {{"object", object()->path()}, {"asset", playableAsset ? playableAsset->name : ""}});
  stopped.invoke();
}

// Writes the name, which is the form the codec's set looks up again. It is defined here because
// reading v->name needs the complete type.
nlohmann::json FieldCodec<std::shared_ptr<const TimelineAsset>>::get(const std::shared_ptr<const TimelineAsset>& v) {
  return v ? nlohmann::json(v->name) : nlohmann::json();
}

nlohmann::json FieldCodec<std::shared_ptr<const Sprite>>::get(const std::shared_ptr<const Sprite>& v) {
  return v ? nlohmann::json(v->name) : nlohmann::json();
}

}  // namespace platform
