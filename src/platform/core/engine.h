// The engine: owns scenes and objects, runs the frame, and hands out the platform services.
//
// One frame, Engine::step(dt):
//   1. clock: dt clamped to max_delta, scaled by the time scale (0 while the game is held);
//      game time advances
//   2. services polled (web requests, background file writes, other processes' settings
//      writes); a finished background scene load is activated
//   3. start() of every behaviour that is enabled, active and not started yet
//   4. physics steps on the accumulator: fixed_update() of all, then trigger enter/exit contacts
//      (Engine::physics_step, in platform/physics/physics_world.cpp)
//   5. start() again for behaviours created during the physics steps
//   6. update(); then timeline directors advance
//   7. due scheduled calls (none while the time scale is 0)
//   8. sequences resumed
//   9. late_update()
//  10. GUI pass: on_gui()
//  11. end of frame: deferred destroys, then a requested scene load (old scene disabled and
//      destroyed, survivors kept, new scene created: awake + on_enable now, start next frame)
//
// The engine is core, the bottom room of the platform (src/platform/README.md): it names no type
// of a room above. The store, web client and device are forward-declared here and their accessors
// live in services/; components join in through Component::on_attached / on_first_activation.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/event_log.h"
#include "platform/core/gui.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/pending_work.h"
#include "platform/core/scene_object.h"

namespace platform {

class SettingsStore;
class WebClient;
class PlayableDirector;
class Camera;
class BoxCollider;
class PhysicsWorld;
class Device;
struct TimelineAsset;
struct Sprite;

struct Scene {
  std::string name;
  int build_index = -1;
  std::vector<SceneObject*> roots;
};

// Progress of a background load: 0 to 0.9 while loading, done once the scene is activated.
class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& scene_name() const { return scene_name_; }
  bool allow_scene_activation = true;

 private:
  friend class Engine;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  int frames_ = 0;
  std::string scene_name_;
};

struct EngineConfig {
  double fixed_delta_time = 0.02;  // seconds of game time per physics step
  double max_delta_time = 0.333;   // largest frame step, seconds
  std::string asset_dir;           // empty: the built-in asset folder
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The live engine (the last one constructed and not yet destroyed).
  static Engine& current();
  static Engine* current_or_null();

  // [SECTION] Services ------------------------------------------------------------------------
  Log& log() { return log_; }
  EventLog& events() { return events_; }
  Input& input() { return input_; }
  Gui& gui() { return gui_; }
  SettingsStore& store();
  WebClient& web();
  // True while a request started through web() is at the network; one refused before reaching
  // it completes on the next poll and needs no time from the network.
  bool web_in_flight() const;
  // Background work the game waits on, besides web requests (see pending_work.h).
  PendingWork& pending_work() { return pending_work_; }
  // True while work the game started off this thread is still going: answers not yet arrived,
  // file writes, decodes, pending_work(). A headless host waits for it before the next frame.
  bool background_work_unfinished();
  Device& device();
  // Colliders, trigger contacts and sweeps against solid boxes (physics/physics_world.h).
  PhysicsWorld& physics();
  // Hosts hand in the real services; the engine keeps working defaults otherwise (a memory store,
  // the host kind's web client, a device on a temporary folder with a recording URL opener).
  void set_store(SettingsStore* store) { store_ = store; }
  void set_web(WebClient* web) { web_ = web; }
  void set_device(Device* device) { device_ = device; }

  // Further services by type (ad SDK stand-ins, speech, notifications ...). service<T>() makes a
  // T(Engine&) the first time it is asked for, unless a host provided one.
  template <class T>
  T& service() {
    const size_t slot = service_slot<T>();
    if (slot < service_slots_.size() && service_slots_[slot])
      return *static_cast<Holder<T>*>(service_slots_[slot])->value;
    auto it = services_.find(std::type_index(typeid(T)));
    if (it == services_.end()) {
      auto holder = std::make_shared<Holder<T>>(std::make_unique<T>(*this));
      it = services_.emplace(std::type_index(typeid(T)), holder).first;
    }
    remember_service(slot, it->second.get());
    return *static_cast<Holder<T>*>(it->second.get())->value;
  }
  template <class T>
  void provide(std::unique_ptr<T> value) {
    auto holder = std::make_shared<Holder<T>>(std::move(value));
    services_[std::type_index(typeid(T))] = holder;
    remember_service(service_slot<T>(), holder.get());
  }
  template <class T>
  bool has_service() const {
    const size_t slot = service_slot<T>();
    return slot < service_slots_.size() && service_slots_[slot];
  }

  // [SECTION] Time ----------------------------------------------------------------------------
  double time() const { return time_; }                    // game time, seconds
  double unscaled_time() const { return unscaled_time_; }  // seconds since start
  // Scaled frame delta; inside fixed_update it is the physics step.
  double delta_time() const { return in_fixed_step_ ? fixed_delta_time() : delta_time_; }
  double unscaled_delta_time() const { return unscaled_delta_time_; }
  double fixed_delta_time() const { return config_.fixed_delta_time; }
  void set_fixed_delta_time(double dt) { config_.fixed_delta_time = dt; }
  double max_delta_time() const { return config_.max_delta_time; }
  float time_scale() const { return time_scale_; }
  void set_time_scale(float scale);  // records "time scale changed"
  // A view that takes the whole screen from the game (a full-screen ad) holds the game the way a
  // phone pauses an app under one: while any holder is in, frames run with a game delta of 0, so
  // game time, physics, animation, timelines, scheduled calls and game-time waits stand still;
  // input, the UI and the GUI pass go on, so the view can be closed. The time scale is untouched
  // and applies again once the last holder lets go. Records "game held" and "game resumed".
  void hold_game(const void* holder);
  void release_game(const void* holder);
  bool is_game_held() const { return !game_holders_.empty(); }
  uint64_t frame_count() const { return frame_count_; }
  bool in_fixed_step() const { return in_fixed_step_; }
  // Moves on with everything that can change what a walk over objects and components finds
  // (objects made, destroyed or reparented, components added or destroyed, activity and enable
  // changes): an answer found by walking stays good while it stays.
  uint64_t structure_version() const { return structure_version_; }

  // [SECTION] Frame ---------------------------------------------------------------------------
  void step(double unscaled_dt);
  // Application focus from the host: on_application_focus of every active behaviour that has it.
  void set_application_focus(bool focused);
  bool has_focus() const { return focus_; }
  float listener_volume() const { return listener_volume_; }
  // Services that need a call every frame (notification timers ...) register here; called at the
  // end of each frame, after the deferred destroys.
  void add_frame_callback(std::function<void()> f) { frame_callbacks_.push_back(std::move(f)); }
  void set_listener_volume(float v);  // records "listener volume"

  // [SECTION] Objects -------------------------------------------------------------------------
  SceneObject* create_object(const std::string& name, SceneObject* parent = nullptr);
  // A stored template (assets/templates/NAME.json) instantiated as "NAME(Clone)"; nullptr and a
  // logged error when it does not exist or does not load.
  SceneObject* instantiate(const std::string& template_name, SceneObject* parent = nullptr);
  // A copy of a live object's subtree as it was loaded, named NAME + "(Clone)".
  SceneObject* instantiate(const SceneObject& original, SceneObject* parent = nullptr);
  // Destroyed at the end of the frame (children too); references read empty from then on.
  void destroy(SceneObject* object);
  void destroy(Component* component);
  void destroy(SceneObject* object, double delay_seconds);
  // Hazard: never from inside a trigger hook or while iterating children.
  void destroy_immediate(SceneObject* object);
  void dont_destroy_on_load(SceneObject* object);

  // Look-ups over the active scene and the survivors.
  // An active object by name, or by path ("Canvas/Pause") from a root.
  SceneObject* find(const std::string& name_or_path) const;
  // Also inactive objects (the runner and tests use this; the game's look-ups use find()).
  SceneObject* find_any(const std::string& name_or_path) const;
  SceneObject* find_with_tag(const std::string& tag) const;
  std::vector<SceneObject*> find_all_with_tag(const std::string& tag) const;
  template <class T>
  T* find_object_of_type(bool include_inactive = false) const {
    for (SceneObject* r : roots())
      if (T* t = r->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_objects_of_type(bool include_inactive = false) const {
    std::vector<T*> out;
    for (SceneObject* r : roots()) r->get_components_in_children<T>(out, include_inactive);
    return out;
  }
  // Roots of the active scene, then the survivors.
  std::vector<SceneObject*> roots() const;
  // Every live camera in the order they were attached, in any scene (Camera::active picks).
  const std::vector<Ref<Camera>>& cameras() const { return cameras_; }
  // Where `o` stands in the walk the look-ups make (the active scene's roots, then the
  // survivors', each depth first): its root's place and its index under each ancestor. Empty for
  // an object in neither scene.
  std::vector<size_t> scene_order(const SceneObject* o) const;
  // Whether `o` is in the walk at all: scene_order(o) is not empty.
  bool in_scene_walk(const SceneObject* o) const;

  // Behaviour types the game keeps in every scene without scene data (the back key's answer).
  // Registered during static initialisation, next to the type's TORVANE_REGISTER; every engine
  // then carries one of each on a surviving object named "Resident", made when the engine is.
  static bool add_resident_type(const std::string& type_name);
  size_t object_count() const { return objects_.size(); }

  // [SECTION] Scenes --------------------------------------------------------------------------
  // Scene names in build order, from assets/build.json; index 0 is the launch scene.
  const std::vector<std::string>& build_list() const { return build_list_; }
  int build_index_of(const std::string& scene_name) const;
  // Requested now, done at the end of this frame. False when the scene is not in the build list.
  bool load_scene(const std::string& name);
  bool load_scene(int build_index);
  // Background load: progress over at least two frames, then activated at the start of a frame.
  std::shared_ptr<AsyncLoad> load_scene_async(const std::string& name);
  std::shared_ptr<AsyncLoad> load_scene_async(int build_index);
  // Replaces the scene at once (runner and tests): returns after activation, before any start.
  bool load_scene_now(const std::string& name);
  // Loads a scene file that need not be in the build list (tests, tools).
  bool load_scene_file(const std::string& path, const std::string& scene_name, int build_index = -1);
  const Scene& active_scene() const { return active_scene_; }
  bool is_first_scene_loaded() const { return active_scene_.build_index == 0; }
  // Every problem found by the loaders since the last clear: "file: object path: field: message".
  const std::vector<std::string>& load_errors() const { return load_errors_; }
  void clear_load_errors() { load_errors_.clear(); }

  // [SECTION] Assets --------------------------------------------------------------------------
  const std::string& asset_dir() const { return config_.asset_dir; }
  std::string asset_path(const std::string& relative) const;
  std::shared_ptr<const TimelineAsset> timeline(const std::string& name, std::string* error = nullptr);
  std::shared_ptr<const Sprite> sprite(const std::string& name, std::string* error = nullptr);
  // A host that draws nothing turns this off: sprites then read only their size from the file,
  // which is all the game itself asks of them. On by default.
  void set_sprite_pixels(bool on);
  // A JSON file (scene, template), parsed once and shared; read again only when its size or
  // modification time changed. nullptr with `error` ("path: reason") when it cannot be read.
  std::shared_ptr<const nlohmann::json> json_file(const std::string& path, std::string& error);

  // [SECTION] Used by Behaviour ---------------------------------------------------------------
  void schedule(Behaviour* b, const std::string& op, double delay, double repeat);
  void cancel_scheduled(Behaviour* b, const std::string* op);
  bool is_scheduled(const Behaviour* b, const std::string& op) const;
  SequenceHandle start_sequence(Behaviour* b, Sequence seq);
  void stop_sequences(Behaviour* b);
  size_t running_sequences() const;

  // Runs `f` for every live behaviour that is enabled and active; used by the hosts' dumps.
  void for_each_behaviour(const std::function<void(Behaviour&)>& f) const;
  // Where the runner looks up `Class.field`: the live behaviour of that class (first found).
  Component* find_live_component(const std::string& type_name) const;

 private:
  // Bumped by everything that can change what a scene walk finds or in what order: objects made,
  // destroyed, reparented or moved between scenes, activity and enable changes, components added.
  // Answers worked out by walking stay good while it is unchanged.
  void structure_changed() { ++structure_version_; }
  Component* walk_for_live_component(const TypeInfo& type) const;
  uint64_t structure_version_ = 0;
  // Empty for a type absent (or an answer gone, which bumps the version anyway).
  mutable uint64_t live_lookups_version_ = ~uint64_t{0};
  mutable std::unordered_map<const TypeInfo*, Ref<Component>> live_lookups_;
  friend class SceneObject;
  friend class Component;
  friend struct SceneLoader;
  friend class SceneBuilderAccess;
  friend class PlayableDirector;
  friend class BoxCollider;
  template <class T>
  struct Holder {
    explicit Holder(std::unique_ptr<T> v) : value(std::move(v)) {}
    std::unique_ptr<T> value;
  };

  // Object bookkeeping, called by SceneObject.
  void register_object(std::unique_ptr<SceneObject> o);
  void on_component_attached(Component* c);
  void activate_subtree(SceneObject* o);    // awake / on_enable for what became active
  void deactivate_subtree(SceneObject* o);  // on_disable, sequences aborted
  void enable_behaviour(Behaviour* b);
  void disable_behaviour(Behaviour* b);
  void kill_object(SceneObject* o);  // on_destroy, drop from lists, free
  void run_starts();
  void physics_step();            // physics/physics_world.cpp
  void reset_physics_contacts();  // scene unload: contacts forgotten without exits
  void run_scheduled();
  void run_sequences();
  void flush_destroys();
  bool perform_scene_load(const std::string& name, int build_index);
  void unload_active_scene();
  void first_activation(Component* c);
  void compact_lists();

  EngineConfig config_;
  Log log_;
  EventLog events_;
  PendingWork pending_work_;
  Input input_;
  Gui gui_;
  SettingsStore* store_ = nullptr;
  WebClient* web_ = nullptr;
  Device* device_ = nullptr;
  // Defaults made on first use when the host handed in none. shared_ptr: its deleter is made
  // where the type is complete (services/engine_services.cpp), so core never includes services.
  std::shared_ptr<SettingsStore> own_store_;
  std::shared_ptr<WebClient> own_web_;
  std::shared_ptr<Device> own_device_;  // on a temporary folder of its own, removed with it
  void poll_services();                 // once a frame, before starts
  void release_own_services();
  void create_residents();
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  // The holder in services_ of each service type by its slot (null: none yet), so the look-ups
  // every frame makes index a vector instead of hashing a type name. Every change to services_
  // goes through service() and provide(), which keep it.
  std::vector<void*> service_slots_;
  static size_t new_service_slot();
  template <class T>
  static size_t service_slot() {
    static const size_t slot = new_service_slot();
    return slot;
  }
  void remember_service(size_t slot, void* holder) {
    if (slot >= service_slots_.size()) service_slots_.resize(slot + 1, nullptr);
    service_slots_[slot] = holder;
  }

  double time_ = 0, unscaled_time_ = 0, delta_time_ = 0, unscaled_delta_time_ = 0, accumulator_ = 0;
  float time_scale_ = 1;
  std::vector<const void*> game_holders_;
  uint64_t frame_count_ = 0;
  bool in_fixed_step_ = false;
  bool focus_ = true;
  float listener_volume_ = 1;

  std::unordered_map<uint64_t, std::unique_ptr<SceneObject>> objects_;
  Scene active_scene_;
  Scene survivors_;
  std::vector<Ref<SceneObject>> destroy_queue_;  // Refs: destroying a parent frees queued children
  struct DelayedDestroy {
    Ref<SceneObject> object;
    double at;
  };
  std::vector<DelayedDestroy> delayed_destroys_;
  std::vector<Ref<Component>> component_destroy_queue_;

  // Behaviour lists; entries become null when a behaviour dies and are compacted at end of frame.
  std::vector<Behaviour*> behaviours_, updaters_, late_updaters_, fixed_updaters_, gui_users_, focus_users_;
  std::vector<Behaviour*> start_queue_;
  bool lists_dirty_ = false;

  struct Scheduled {
    Ref<Behaviour> target;
    std::string op;
    double due;
    double repeat;  // <= 0: once
    bool cancelled = false;
  };
  std::vector<Scheduled> scheduled_;

  struct Running {
    Ref<Behaviour> owner;
    Sequence::Handle handle;
    bool aborted = false;
  };
  std::vector<Running> sequences_;
  void abort_running(Running& r);
  int suspend_activation_ = 0;  // > 0 while a loader builds objects: activation comes after
  std::vector<Ref<PlayableDirector>> directors_;
  std::vector<Ref<Camera>> cameras_;
  // Made on first use by physics/ (physics_world.cpp), which also destroys it.
  struct PhysicsWorldDeleter {
    void operator()(PhysicsWorld* w) const;
  };
  std::unique_ptr<PhysicsWorld, PhysicsWorldDeleter> physics_;

  std::vector<std::function<void()>> frame_callbacks_;
  std::vector<std::string> build_list_;
  std::string pending_load_;
  int pending_load_index_ = -1;
  struct PendingAsync {
    std::shared_ptr<AsyncLoad> load;
    int build_index;
  };
  std::vector<PendingAsync> async_loads_;
  std::vector<std::string> load_errors_;

  std::map<std::string, std::shared_ptr<const TimelineAsset>> timeline_cache_;
  std::map<std::string, std::shared_ptr<const Sprite>> sprite_cache_;
  bool sprite_pixels_ = true;
  struct ParsedFile {
    int64_t mtime_ns = 0;
    int64_t size = -1;
    std::shared_ptr<const nlohmann::json> doc;
    uint64_t checked_in = 0;  // the json_epoch_ in which the file's stat last matched
  };
  std::unordered_map<std::string, ParsedFile> json_cache_;
  // A cached file is stat'ed once per epoch, not once per use: a scene instantiates one template
  // hundreds of times. Each frame and each scene file load starts a new epoch.
  uint64_t json_epoch_ = 1;

  Engine* previous_current_ = nullptr;
  friend class Behaviour;
};

}  // namespace platform
