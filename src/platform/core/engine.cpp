// The engine: frame loop, object lifecycle, scheduled calls, sequences, triggers and scene flow.
//
// Index:
//   [SECTION] Construction and services
//   [SECTION] Frame
//   [SECTION] Lifecycle (activation, enable, destroy)
//   [SECTION] Scheduled calls
//   [SECTION] Sequences
//   [SECTION] Look-ups
//   [SECTION] Scenes and templates
//   [SECTION] Assets
#include "platform/core/engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/core/camera.h"
#include "platform/core/hook_guard.h"
#include "platform/core/json_preload.h"
#include "platform/core/scene_loader.h"
#include "platform/core/timeline.h"
#include "torvane_paths.h"

namespace platform {
namespace {
// The engine that Engine::current() returns. Each engine saves the pointer it found here and puts
// it back when destroyed, so engines that overlap must be destroyed in reverse order of
// construction.
Engine* g_current = nullptr;

// A function-local static is built on first use, so add_resident_type() can be called from another
// source file's static initializer, whatever the initialization order.
std::vector<std::string>& resident_types() {
  static std::vector<std::string> names;
  return names;
}

// Replaces the entry with null instead of erasing it, because the frame loops walk these lists by
// index and a hook may destroy behaviours meanwhile. Erasing would shift later entries and make a
// loop skip one; compact_lists() removes the nulls afterwards.
void null_out(std::vector<Behaviour*>& list, Behaviour* b) {
  std::replace(list.begin(), list.end(), b, static_cast<Behaviour*>(nullptr));
}
}  // namespace

// [SECTION] Construction and services ---------------------------------------------------------

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  // An explicit directory in the config wins, then a non-empty TORVANE_ASSETS variable, then the
  // path compiled in as TORVANE_ASSET_DIR.
  if (config_.asset_dir.empty()) {
    const char* env = std::getenv("TORVANE_ASSETS");
    config_.asset_dir = env && *env ? env : TORVANE_ASSET_DIR;
  }
  previous_current_ = g_current;
  g_current = this;
  events_.set_clock([this] { return std::make_pair(frame_count_, time_); });
  log_.add_sink([this](LogLevel level, const std::string& text) {
    events_.record("log", {{"level", level == LogLevel::Error ? "error" : "info"}, {"text", text}});
  });
  nlohmann::json build;
  std::string err;
  std::string build_path = asset_path("build.json");
  // A missing build.json is accepted silently and leaves the build list empty, so loads by name or
  // index are refused while load_scene_file() still works. A file that exists but is malformed is
  // logged. Entries that are not strings are skipped and take no index: ["A", 3, "B"] gives B
  // index 1.
  if (std::filesystem::exists(build_path)) {
    if (SceneLoader::read_json_file(build_path, build, err) && build.is_object() && build.contains("scenes") &&
        build["scenes"].is_array()) {
      for (auto& s : build["scenes"])
        if (s.is_string()) build_list_.push_back(s);
    } else {
      log_.error(err.empty() ? build_path + ": expected {\"scenes\": [names]}" : err);
    }
  }
  create_residents();
}

// Only stores the name; the type is looked up when an engine is constructed, so engines that
// already exist are unaffected. The constant true lets the call initialize a static variable.
bool Engine::add_resident_type(const std::string& type_name) {
  resident_types().push_back(type_name);
  return true;
}

void Engine::create_residents() {
  if (resident_types().empty()) return;
  SceneObject* o = create_object("Resident");
  // Moved to the survivors before any component is added, so the residents belong to the surviving
  // scene from the start and unload_active_scene() does not touch them.
  dont_destroy_on_load(o);
  for (const std::string& name : resident_types()) {
    if (const TypeInfo* type = TypeRegistry::find(name))
      o->add_component(*type);
    else
      log_.error("resident behaviour " + name + ": no such type is registered");
  }
}

// The order matters. Sequence frames go first, while the objects their locals may refer to still
// exist. Objects go next, while the services their on_destroy() hooks may use still exist, and the
// services follow. The roots are copied because kill_object() edits the root lists.
Engine::~Engine() {
  for (auto& r : sequences_)
    if (r.handle) r.handle.destroy();
  sequences_.clear();
  std::vector<SceneObject*> roots = active_scene_.roots;
  roots.insert(roots.end(), survivors_.roots.begin(), survivors_.roots.end());
  for (SceneObject* r : roots)
    if (r->is_alive()) kill_object(r);
  objects_.clear();
  service_slots_.clear();  // first, so no slot points into a holder the clear frees
  services_.clear();
  release_own_services();
  g_current = previous_current_;
}

size_t Engine::new_service_slot() {
  // One counter for the whole process, so a slot number means the same service in every engine.
  static size_t next = 0;
  return next++;
}

Engine& Engine::current() {
  assert(g_current && "no Engine exists: construct a platform::Engine before using behaviours");
  return *g_current;
}
Engine* Engine::current_or_null() {
  return g_current;
}

void Engine::set_time_scale(float scale) {
  // Negative scales become 0, and the comparison comes after that, so setting -2 while the scale
  // is already 0 records no event. delta_time_ follows at the next step().
  if (scale < 0) scale = 0;
  if (scale == time_scale_) return;
  time_scale_ = scale;
  events_.record("time scale changed", {{"scale", scale}});
}

// Holders form a set, not a count: holding twice with the same pointer needs one release. If A and
// B both hold and A releases, the game stays held until B releases too. Only the first hold and
// the last release record an event.
void Engine::hold_game(const void* holder) {
  if (std::find(game_holders_.begin(), game_holders_.end(), holder) != game_holders_.end()) return;
  game_holders_.push_back(holder);
  if (game_holders_.size() == 1) events_.record("game held", {});
}

void Engine::release_game(const void* holder) {
  auto it = std::find(game_holders_.begin(), game_holders_.end(), holder);
  if (it == game_holders_.end()) return;
  game_holders_.erase(it);
  if (game_holders_.empty()) events_.record("game resumed", {});
}

void Engine::set_listener_volume(float v) {
  listener_volume_ = v;
  events_.record("listener volume", {{"volume", v}});
}

// [SECTION] Frame -----------------------------------------------------------------------------

void Engine::step(double unscaled_dt) {
  // A long stall is cut to max_delta_time and a negative step to 0. The unscaled clock uses the
  // clamped value as well, so it can fall behind the wall clock.
  double dt = std::clamp(unscaled_dt, 0.0, config_.max_delta_time);
  unscaled_delta_time_ = dt;
  // With a step of 0.02 and a scale of 0.5, game time advances 0.01. While the game is held it
  // does not advance at all, whatever the scale.
  delta_time_ = is_game_held() ? 0.0 : dt * time_scale_;
  time_ += delta_time_;
  unscaled_time_ += dt;
  ++frame_count_;
  // A new epoch makes json_file() check each cached file on disk again, at its first request in
  // this frame.
  ++json_epoch_;

  poll_services();

  // A background load that has shown its progress is activated at the start of a frame.
  for (size_t i = 0; i < async_loads_.size(); ++i) {
    auto& p = async_loads_[i];
    // frames_ is raised at the end of each step. A load requested during frame 10 shows progress
    // 0.45 after that frame and 0.9 after frame 11, and is activated at the start of frame 12.
    // Without allow_scene_activation it stays at 0.9.
    if (p.load->frames_ >= 2 && p.load->allow_scene_activation) {
      // The load and its index are copied out because the erase invalidates p, and hooks run by
      // the scene load may add entries to async_loads_.
      auto load = p.load;
      int index = p.build_index;
      async_loads_.erase(async_loads_.begin() + static_cast<long>(i));
      // A scene file that is missing or not JSON fails the load; the running scene stays.
      if (!perform_scene_load(load->scene_name_, index)) load->failed_ = true;
      // Set on failure too, so code waiting for completion does not wait forever. It is set after
      // the load, so hooks of the new scene still see it unfinished.
      load->done_ = true;
      load->progress_ = 1.0f;
      break;  // one scene per frame
    }
  }

  run_starts();

  accumulator_ += delta_time_;
  // Upper limit on physics steps in one frame. With a maximum delta of 0.1 and a fixed step of
  // 0.02 it is 5 + 2 = 7.
  int guard = static_cast<int>(config_.max_delta_time / config_.fixed_delta_time) + 2;
  // Time short of a whole step carries over: with a fixed step of 0.02, a delta of 0.05 runs two
  // steps and leaves 0.01. The small tolerance lets a remainder that rounding put just below a
  // full step still count as one.
  while (accumulator_ + 1e-9 >= config_.fixed_delta_time && guard-- > 0) {
    in_fixed_step_ = true;
    // The size is read once, so a behaviour added by a hook waits for the next pass. Entries are
    // fetched by index because such an addition may reallocate the list, and an entry is null if
    // its behaviour was destroyed.
    size_t n = fixed_updaters_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = fixed_updaters_[i];
      if (b && b->started_ && b->is_active_and_enabled())
        detail::guarded(*this, b, "fixed_update", [b] { b->fixed_update(); });
    }
    in_fixed_step_ = false;
    physics_step();
    accumulator_ -= config_.fixed_delta_time;
  }
  // The tolerance above can take a step from slightly too little time and leave a tiny negative
  // remainder, which is dropped here.
  if (accumulator_ < 0) accumulator_ = 0;

  // Second round, for behaviours created or enabled during the fixed steps, so that their start()
  // comes before the update() pass below.
  run_starts();

  {
    size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = updaters_[i];
      if (b && b->started_ && b->is_active_and_enabled()) detail::guarded(*this, b, "update", [b] { b->update(); });
    }
  }
  // Unlike the hook loops, this one reads the size every time round, so a director attached by
  // another's advance() is advanced in the same frame.
  for (size_t i = 0; i < directors_.size(); ++i) {
    PlayableDirector* d = directors_[i].get();
    if (d && d->is_active_and_enabled()) d->advance(delta_time_);
  }

  // Scheduled calls come before sequences, so a sequence waiting on a condition can resume in the
  // same frame that a scheduled call makes it true. Both come before late_update(), which
  // therefore sees their results.
  run_scheduled();
  run_sequences();

  {
    size_t n = late_updaters_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = late_updaters_[i];
      if (b && b->started_ && b->is_active_and_enabled())
        detail::guarded(*this, b, "late_update", [b] { b->late_update(); });
    }
  }

  gui_.begin_pass();
  {
    size_t n = gui_users_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = gui_users_[i];
      if (b && b->started_ && b->is_active_and_enabled()) detail::guarded(*this, b, "on_gui", [b] { b->on_gui(); });
    }
  }
  gui_.end_pass();

  // End of frame.
  for (auto& d : delayed_destroys_)
    if (d.object && d.at <= time_) destroy(d.object.get());
  // Objects whose time has come were just queued by destroy() and are killed by the flush below.
  // This drops their entries, along with those whose object died in some other way.
  delayed_destroys_.erase(std::remove_if(delayed_destroys_.begin(), delayed_destroys_.end(),
                                         [this](const DelayedDestroy& d) { return !d.object || d.at <= time_; }),
                          delayed_destroys_.end());
  flush_destroys();
  for (auto& p : async_loads_) {
    ++p.load->frames_;
    p.load->progress_ = std::min(0.9f, 0.45f * static_cast<float>(p.load->frames_));
  }
  if (!pending_load_.empty()) {
    // Copied and cleared before loading, so a load_scene() call from a hook of the incoming scene
    // stays pending for the next frame instead of being wiped.
    std::string name = pending_load_;
    int index = pending_load_index_;
    pending_load_.clear();
    perform_scene_load(name, index);
  }
  for (size_t i = 0; i < frame_callbacks_.size(); ++i) frame_callbacks_[i]();
  input_.end_frame();
  compact_lists();
}

void Engine::set_application_focus(bool focused) {
  focus_ = focused;
  events_.record("focus", {{"focused", focused}});
  size_t n = focus_users_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = focus_users_[i];
    // There is no started_ test here, unlike in the frame hooks, so a behaviour can hear about
    // focus before its start() has run.
    if (b && b->is_active_and_enabled())
      detail::guarded(*this, b, "on_application_focus", [b, focused] { b->on_application_focus(focused); });
  }
}

// [SECTION] Lifecycle (activation, enable, destroy) -------------------------------------------

void Engine::register_object(std::unique_ptr<SceneObject> o) {
  structure_changed();
  SceneObject* raw = o.get();
  // This map owns the objects. Parents, children and scene roots hold plain pointers, so erasing
  // an entry here, as kill_object() does, is what frees the object.
  objects_.emplace(raw->id(), std::move(o));
}

void Engine::on_component_attached(Component* c) {
  structure_changed();
  if (auto* b = component_cast<Behaviour>(c)) {
    behaviours_.push_back(b);
    // The hook bits of the type decide which per-frame lists the behaviour joins, so a hook whose
    // bit is not set is never called, and costs nothing each frame.
    unsigned h = b->type().hooks;
    if (h & kHookUpdate) updaters_.push_back(b);
    if (h & kHookLateUpdate) late_updaters_.push_back(b);
    if (h & kHookFixedUpdate) fixed_updaters_.push_back(b);
    if (h & kHookGui) gui_users_.push_back(b);
    if (h & kHookFocus) focus_users_.push_back(b);
  } else if (auto* d = component_cast<PlayableDirector>(c)) {
    directors_.push_back(d);
  } else if (auto* cam = component_cast<Camera>(c)) {
    cameras_.push_back(cam);
  }
  c->on_attached();
  // While a scene or template is being built the counter is above zero and the hooks are put off.
  // activate_subtree() then runs them once the whole tree exists, so awake() can reach siblings
  // and children that come later in the file.
  if (suspend_activation_ == 0 && c->object() && c->object()->active_in_hierarchy()) {
    if (auto* b = component_cast<Behaviour>(c)) {
      if (!b->awoken_) {
        b->awoken_ = true;
        detail::guarded(*this, b, "awake", [b] { b->awake(); });
      }
      // Tested again because awake() may have disabled or destroyed this behaviour.
      if (b->enabled() && b->is_alive()) enable_behaviour(b);
    }
    first_activation(c);
  }
}

void Engine::first_activation(Component* c) {
  if (c->first_activation_done_) return;
  // Set before the hook, so a nested activation cannot run it twice. A play-on-awake director that
  // is disabled at this moment uses up its chance: enabling it later does not start it from here.
  c->first_activation_done_ = true;
  c->on_first_activation();
  if (auto* d = component_cast<PlayableDirector>(c); d && d->playOnAwake && d->enabled() && d->playableAsset) d->Play();
}

// Runs awake() and on_enable() component by component, an object's own before its children's. Each
// hook may deactivate or destroy the object, so the walk checks again after each component and
// each child, and stops when the object is no longer active.
void Engine::activate_subtree(SceneObject* o) {
  if (!o->is_alive() || !o->active_in_hierarchy()) return;
  // Index loops: a hook may add components or children while we walk.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (!c->is_alive()) continue;
    if (c->follows_pose_) c->on_activity_changed();
    if (auto* b = component_cast<Behaviour>(c)) {
      if (!b->awoken_) {
        b->awoken_ = true;
        detail::guarded(*this, b, "awake", [b] { b->awake(); });
      }
      if (b->is_alive() && b->enabled() && o->active_in_hierarchy()) enable_behaviour(b);
    }
    first_activation(c);
    if (!o->is_alive() || !o->active_in_hierarchy()) return;
  }
  for (size_t i = 0; i < o->children_.size(); ++i) {
    SceneObject* ch = o->children_[i];
    if (ch->active_self()) activate_subtree(ch);
    if (!o->is_alive() || !o->active_in_hierarchy()) return;
  }
}

// Children are visited even when they are inactive themselves. That does no harm, because
// disable_behaviour() ignores a behaviour whose on_enable() has not been delivered.
void Engine::deactivate_subtree(SceneObject* o) {
  if (!o->is_alive()) return;
  for (size_t i = 0; i < o->components_.size(); ++i) {
    if (o->components_[i]->follows_pose_) o->components_[i]->on_activity_changed();
    if (auto* b = component_cast<Behaviour>(o->components_[i].get())) {
      if (!b->is_alive()) continue;
      disable_behaviour(b);
      stop_sequences(b);  // sequences end with their object's activity, not with the behaviour's enable
    }
  }
  for (size_t i = 0; i < o->children_.size(); ++i) deactivate_subtree(o->children_[i]);
}

void Engine::enable_behaviour(Behaviour* b) {
  if (!b->awoken_) {
    b->awoken_ = true;
    detail::guarded(*this, b, "awake", [b] { b->awake(); });
  }
  // was_enabled_callback_ pairs the hooks: a second enable without a disable between delivers
  // nothing. It is set before on_enable() runs, so a nested call from inside the hook is ignored
  // too.
  if (!b->is_alive() || b->was_enabled_callback_) return;
  b->was_enabled_callback_ = true;
  detail::guarded(*this, b, "on_enable", [b] { b->on_enable(); });
  // start() is not called here but queued for the next run_starts(). start_queued_ keeps a
  // behaviour that is switched off and on again before then from being queued twice.
  if (!b->started_ && !b->start_queued_) {
    b->start_queued_ = true;
    start_queue_.push_back(b);
  }
}

void Engine::disable_behaviour(Behaviour* b) {
  if (!b->was_enabled_callback_) return;
  b->was_enabled_callback_ = false;
  detail::guarded(*this, b, "on_disable", [b] { b->on_disable(); });
}

void Engine::run_starts() {
  // A start() may create or enable behaviours, which land in the emptied queue and run in the next
  // round. The limit of 16 rounds keeps an endless chain from hanging the frame; whatever is left
  // waits for the next call.
  for (int round = 0; round < 16 && !start_queue_.empty(); ++round) {
    // Checked references: a start() may destroy behaviours still waiting in this queue.
    std::vector<Ref<Behaviour>> queue;
    for (Behaviour* b : start_queue_)
      if (b) queue.emplace_back(b);
    start_queue_.clear();
    for (auto& ref : queue) {
      Behaviour* b = ref.get();
      if (!b) continue;
      // Cleared before the test below, so a behaviour that was disabled while it waited is dropped
      // now but queued afresh when it is enabled again.
      b->start_queued_ = false;
      if (b->started_ || !b->is_active_and_enabled()) continue;
      b->started_ = true;
      detail::guarded(*this, b, "start", [b] { b->start(); });
    }
  }
}

SceneObject* Engine::create_object(const std::string& name, SceneObject* parent) {
  auto o = std::make_unique<SceneObject>(*this, name);
  SceneObject* raw = o.get();
  register_object(std::move(o));
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    parent->children_.push_back(raw);
    // The new child may sit under an inactive parent, so its activity in the hierarchy has to be
    // worked out again after linking.
    raw->refresh_activity();
  } else {
    raw->scene_ = &active_scene_;
    active_scene_.roots.push_back(raw);
  }
  return raw;
}

// Only queues the object. It stays alive and keeps receiving hooks until flush_destroys() at the
// end of the frame, and destroy_pending_ makes repeated calls harmless.
void Engine::destroy(SceneObject* object) {
  if (!object || !object->is_alive() || object->destroy_pending_) return;
  object->destroy_pending_ = true;
  destroy_queue_.push_back(object);
}

void Engine::destroy(SceneObject* object, double delay) {
  if (delay <= 0) return destroy(object);
  // Measured in game time: with time_ at 10 and a delay of 2, the object goes at the end of the
  // first frame whose time reaches 12. A pause therefore stretches the wait.
  delayed_destroys_.push_back({object, time_ + delay});
}

void Engine::destroy(Component* component) {
  if (component && component->is_alive()) component_destroy_queue_.push_back(component);
}

// Runs the hooks and frees the whole subtree before returning, so the caller's pointers to the
// object, its components and its descendants are invalid afterwards.
void Engine::destroy_immediate(SceneObject* object) {
  if (object && object->is_alive()) kill_object(object);
}

void Engine::flush_destroys() {
  if (!component_destroy_queue_.empty() || !destroy_queue_.empty()) structure_changed();
  // Walked by index because on_destroy() may queue more components, which are then handled in this
  // same loop. Those queued later, while the objects below are being killed, wait for the next
  // flush.
  for (size_t i = 0; i < component_destroy_queue_.size(); ++i) {
    Component* c = component_destroy_queue_[i].get();
    if (!c) continue;  // already gone with its object
    if (auto* b = component_cast<Behaviour>(c)) {
      disable_behaviour(b);
      // A behaviour that never woke gets no on_destroy(), so the hook can count on awake() having
      // been called.
      if (b->awoken_) detail::guarded(*this, b, "on_destroy", [b] { b->on_destroy(); });
      for (auto* list :
           {&behaviours_, &updaters_, &late_updaters_, &fixed_updaters_, &gui_users_, &focus_users_, &start_queue_})
        null_out(*list, b);
      stop_sequences(b);
    }
    if (c->follows_pose_) c->on_activity_changed();  // a collider leaves the physics world
    // The component is marked dead but not taken out of its object's list here, which is why walks
    // over components_ test is_alive().
    c->mark_dead();
    lists_dirty_ = true;
  }
  component_destroy_queue_.clear();
  // Objects queued while destroying others are handled in the same pass.
  for (size_t i = 0; i < destroy_queue_.size(); ++i) {
    SceneObject* o = destroy_queue_[i].get();
    if (o) kill_object(o);
  }
  destroy_queue_.clear();
}

void Engine::kill_object(SceneObject* o) {
  structure_changed();
  // Disable first (only what was enabled), then destroy, children before parents.
  if (o->active_in_hierarchy()) {
    // The flag is cleared first, so on_disable() hooks already find the object inactive. The whole
    // subtree gets on_disable() before any on_destroy() runs.
    o->active_ = false;
    o->refresh_activity();
    deactivate_subtree(o);
  }
  // The stack lists every parent before its descendants, and the reversed walk below turns that
  // round. For A with children B and C, and D under B, the list is A, C, B, D and the order of
  // destruction D, B, C, A.
  std::vector<SceneObject*> subtree;
  std::vector<SceneObject*> stack{o};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    subtree.push_back(cur);
    for (SceneObject* c : cur->children_) stack.push_back(c);
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* cur = *it;
    for (auto& c : cur->components_) {
      if (auto* b = component_cast<Behaviour>(c.get())) {
        if (b->is_alive() && b->awoken_) detail::guarded(*this, b, "on_destroy", [b] { b->on_destroy(); });
        for (auto* list :
             {&behaviours_, &updaters_, &late_updaters_, &fixed_updaters_, &gui_users_, &focus_users_, &start_queue_})
          null_out(*list, b);
        for (auto& r : sequences_)
          if (r.owner.get() == b) abort_running(r);
      }
      if (c->follows_pose_) c->on_activity_changed();  // a collider leaves the physics world
      c->mark_dead();
    }
    cur->mark_dead();
  }
  // Only the top of the subtree is unlinked, since everything below goes with it. Taking a root
  // out of its scene's list is also what lets unload_active_scene() move on to the next root.
  if (o->parent_ && o->parent_->is_alive()) {
    o->parent_->detach_child(o);
  } else if (!o->parent_) {
    for (Scene* s : {&active_scene_, &survivors_})
      s->roots.erase(std::remove(s->roots.begin(), s->roots.end(), o), s->roots.end());
  }
  lists_dirty_ = true;
  // Freed last, after all hooks have run, so an on_destroy() can still reach other objects of the
  // subtree in memory. After this line o itself is gone.
  for (SceneObject* cur : subtree) objects_.erase(cur->id());
}

void Engine::dont_destroy_on_load(SceneObject* object) {
  if (!object || !object->is_alive()) return;
  structure_changed();
  // Survival applies to whole trees: asking for a child moves its topmost ancestor, and everything
  // under it, out of the active scene.
  SceneObject* root = object;
  while (root->parent_) root = root->parent_;
  if (root->survives_) return;
  active_scene_.roots.erase(std::remove(active_scene_.roots.begin(), active_scene_.roots.end(), root),
                            active_scene_.roots.end());
  survivors_.roots.push_back(root);
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    cur->scene_ = &survivors_;
    cur->survives_ = true;
    for (SceneObject* c : cur->children_) stack.push_back(c);
  }
}

void Engine::compact_lists() {
  if (!lists_dirty_) return;
  // start_queue_ is left out because run_starts() skips nulls and empties it anyway.
  for (auto* list : {&behaviours_, &updaters_, &late_updaters_, &fixed_updaters_, &gui_users_, &focus_users_})
    list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
  directors_.erase(
      std::remove_if(directors_.begin(), directors_.end(), [](const Ref<PlayableDirector>& d) { return !d; }),
      directors_.end());
  cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(), [](const Ref<Camera>& c) { return !c; }),
                 cameras_.end());
  lists_dirty_ = false;
}

// The callback must not attach behaviours: the range loop runs directly over behaviours_, and
// growing that list would invalidate it.
void Engine::for_each_behaviour(const std::function<void(Behaviour&)>& f) const {
  for (Behaviour* b : behaviours_)
    if (b && b->is_alive() && b->is_active_and_enabled()) f(*b);
}

// [SECTION] Scheduled calls -------------------------------------------------------------------

void Engine::schedule(Behaviour* b, const std::string& op, double delay, double repeat) {
  // Checked when scheduling, so a misspelled name, or an operation that takes an argument, is
  // reported at the call that made the mistake and not when it falls due.
  if (!b->type().find_op(op, ArgKind::None)) {
    log_.error(b->type().name + ": cannot schedule \"" + op + "\": no operation of that name without arguments");
    return;
  }
  // The due time is absolute game time and a negative delay counts as 0, so at time 5 a delay of
  // -1 is due at 5, in the next pass of run_scheduled().
  scheduled_.push_back({b, op, time_ + std::max(0.0, delay), repeat});
}

void Engine::cancel_scheduled(Behaviour* b, const std::string* op) {
  // Entries are flagged, not erased, because a scheduled operation may cancel others while
  // run_scheduled() still holds indices into this list.
  for (auto& s : scheduled_)
    if (s.target.get() == b && (!op || s.op == *op)) s.cancelled = true;
}

bool Engine::is_scheduled(const Behaviour* b, const std::string& op) const {
  for (auto& s : scheduled_)
    if (!s.cancelled && s.target.get() == b && s.op == op) return true;
  return false;
}

void Engine::run_scheduled() {
  if (time_scale_ == 0 || is_game_held()) return;
  // Only calls scheduled before this pass run in it; a call scheduled now waits for a later frame.
  size_t n = scheduled_.size();
  // Indices are gathered first and sorted by due time. The stable sort keeps calls due at the same
  // moment in the order they were scheduled.
  std::vector<size_t> due;
  for (size_t i = 0; i < n; ++i)
    if (!scheduled_[i].cancelled && scheduled_[i].due <= time_ + 1e-9) due.push_back(i);
  std::stable_sort(due.begin(), due.end(),
                   [this](size_t a, size_t b) { return scheduled_[a].due < scheduled_[b].due; });
  for (size_t i : due) {
    if (scheduled_[i].cancelled) continue;
    Behaviour* b = scheduled_[i].target.get();
    // Copied, because the operation may schedule further calls and so reallocate the list.
    std::string op = scheduled_[i].op;
    // Updated before the call, so an operation can cancel its own repetition, and a one-shot may
    // schedule itself again. The next due time counts from the previous one, not from now, which
    // avoids drift. A call due at 1.0 with repeat 0.1, reached at 1.35, runs once and becomes due
    // at 1.1, then catches up by one run per frame.
    if (scheduled_[i].repeat > 0)
      scheduled_[i].due += scheduled_[i].repeat;
    else
      scheduled_[i].cancelled = true;
    if (!b) continue;
    std::string err;
    if (!call_op(b, op, Arg{}, &err)) log_.error("scheduled call: " + err);
    if (time_scale_ == 0 || is_game_held()) break;  // the call paused the game: the rest waits
  }
  scheduled_.erase(
      std::remove_if(scheduled_.begin(), scheduled_.end(), [](const Scheduled& s) { return s.cancelled || !s.target; }),
      scheduled_.end());
}

// [SECTION] Sequences -------------------------------------------------------------------------

SequenceHandle Engine::start_sequence(Behaviour* b, Sequence seq) {
  if (!seq.valid()) return {};
  // From here the engine owns the coroutine frame and must destroy it. The state is shared and
  // outlives the frame, so the returned handle can still be asked about a sequence that has ended.
  Sequence::Handle h = seq.release();
  auto state = h.promise().state;
  if (!b || !b->is_alive() || !b->object() || !b->object()->active_in_hierarchy()) {
    // Like starting one on an inactive object: it never runs.
    state->status = SequenceStatus::Aborted;
    h.destroy();
    return SequenceHandle(state);
  }
  h.resume();
  // A sequence that finishes without waiting is freed at once and never enters the list.
  if (h.done()) {
    h.destroy();
    return SequenceHandle(state);
  }
  sequences_.push_back({b, h});
  return SequenceHandle(state);
}

void Engine::abort_running(Running& r) {
  if (!r.handle) return;
  auto& st = r.handle.promise().state;
  // Only a running sequence changes status, so one that has already finished keeps its result.
  if (st->status == SequenceStatus::Running) st->status = SequenceStatus::Aborted;
  r.aborted = true;  // the frame is freed in the next sequence pass, never while it may be executing
}

void Engine::stop_sequences(Behaviour* b) {
  for (auto& r : sequences_)
    if (r.owner.get() == b) abort_running(r);
}

size_t Engine::running_sequences() const {
  size_t n = 0;
  for (auto& r : sequences_)
    if (!r.aborted && r.handle) ++n;
  return n;
}

void Engine::run_sequences() {
  size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy, because the resumed sequence may start others and reallocate sequences_. Changes
    // that must last are therefore written to sequences_[i].
    Running r = sequences_[i];
    if (!r.handle) continue;
    Behaviour* owner = r.owner.get();
    if (r.aborted || !owner || !owner->object() || !owner->object()->active_in_hierarchy()) {
      abort_running(sequences_[i]);
      continue;
    }
    const SequenceWait& w = r.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case SequenceWait::Kind::Frame:
        // Needs a strictly later frame: a wait stored with after_frame 7 is ready in frame 8 at
        // the earliest.
        ready = frame_count_ > w.after_frame;
        break;
      case SequenceWait::Kind::GameSeconds:
        // Both tests must hold, so a wait whose time is already up still does not end before a
        // later frame.
        ready = frame_count_ > w.after_frame && time_ + 1e-9 >= w.until;
        break;
      case SequenceWait::Kind::RealSeconds:
        // The unscaled clock keeps running while the game is held or the time scale is 0, so this
        // wait ends during a pause, where a wait in game seconds would not.
        ready = frame_count_ > w.after_frame && unscaled_time_ + 1e-9 >= w.until;
        break;
      case SequenceWait::Kind::Condition:
        try {
          ready = frame_count_ > w.after_frame && (!w.condition || w.condition());
        } catch (...) {
          // A condition that throws counts as met, so the exception does not leave step() and the
          // sequence moves on instead of waiting forever.
          ready = true;
        }
        break;
      case SequenceWait::Kind::Request:
        // No later frame is required here, so a request that is already complete lets the sequence
        // continue in the current pass.
        ready = !w.condition || w.condition();
        break;
      case SequenceWait::Kind::Sequence:
        // If the awaited sequence ends earlier in this pass, the waiting one resumes in the same
        // frame. If it stands later in the list, the waiting one resumes a frame later.
        ready = !w.other || w.other->is_done();
        break;
    }
    if (!ready) continue;
    r.handle.resume();
    if (r.handle.done()) sequences_[i].aborted = true;  // finished: freed below, status already set
  }
  // Free finished and aborted frames.
  for (auto& r : sequences_) {
    if (r.aborted && r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
  }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const Running& r) { return !r.handle; }),
                   sequences_.end());
}

// [SECTION] Look-ups --------------------------------------------------------------------------

std::vector<SceneObject*> Engine::roots() const {
  // The active scene comes before the survivors. The look-ups walk in this order and scene_order()
  // numbers roots the same way, so the two have to agree.
  std::vector<SceneObject*> out = active_scene_.roots;
  out.insert(out.end(), survivors_.roots.begin(), survivors_.roots.end());
  return out;
}

// Gives the child positions from the root down, so comparing two results as vectors yields
// depth-first order, a parent before its children. With three roots in the active scene, the first
// child of the second survivor root gets {4, 0}. The result is empty when the topmost ancestor is
// in neither root list.
std::vector<size_t> Engine::scene_order(const SceneObject* o) const {
  std::vector<size_t> path;
  for (; o->parent(); o = o->parent()) {
    const auto& siblings = o->parent()->children();
    path.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), o) - siblings.begin()));
  }
  size_t at = 0;
  for (const Scene* s : {&active_scene_, &survivors_}) {
    if (auto it = std::find(s->roots.begin(), s->roots.end(), o); it != s->roots.end()) {
      path.push_back(at + static_cast<size_t>(it - s->roots.begin()));
      std::reverse(path.begin(), path.end());
      return path;
    }
    at += s->roots.size();
  }
  return {};
}

bool Engine::in_scene_walk(const SceneObject* o) const {
  while (o->parent()) o = o->parent();
  for (const Scene* s : {&active_scene_, &survivors_})
    if (std::find(s->roots.begin(), s->roots.end(), o) != s->roots.end()) return true;
  return false;
}

namespace {
SceneObject* find_by_name(SceneObject* o, const std::string& name, bool include_inactive) {
  // Testing the object's own flag is enough, because the search never goes below an inactive
  // parent.
  if (!include_inactive && !o->active_self()) return nullptr;
  if (o->name() == name) return o;
  for (SceneObject* c : o->children())
    if (SceneObject* f = find_by_name(c, name, include_inactive)) return f;
  return nullptr;
}
}  // namespace

static SceneObject* find_impl(const Engine& e, const std::string& name, bool include_inactive) {
  // A slash, or a leading '#' with something after it, selects the path look-up; a lone "#" is an
  // ordinary name. If the path leads to an inactive object, find() returns null and does not go on
  // to look for another match.
  if (name.find('/') != std::string::npos || (name.size() > 1 && name[0] == '#')) {
    SceneObject* o = find_path_from_roots(e.roots(), name);
    if (o && !include_inactive && !o->active_in_hierarchy()) return nullptr;
    return o;
  }
  for (SceneObject* r : e.roots())
    if (SceneObject* f = find_by_name(r, name, include_inactive)) return f;
  return nullptr;
}

SceneObject* Engine::find(const std::string& name) const {
  return find_impl(*this, name, false);
}
SceneObject* Engine::find_any(const std::string& name) const {
  return find_impl(*this, name, true);
}

SceneObject* Engine::find_with_tag(const std::string& tag) const {
  auto all = find_all_with_tag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> Engine::find_all_with_tag(const std::string& tag) const {
  std::vector<SceneObject*> out;
  std::vector<SceneObject*> stack;
  auto rs = roots();
  // Pushed in reverse so that the first root is popped first. Children are pushed the same way
  // below, which makes the results come out in scene order.
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->active_self()) continue;
    if (o->tag() == tag) out.push_back(o);
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return out;
}

Component* Engine::find_live_component(const std::string& type_name) const {
  const TypeInfo* t = TypeRegistry::find(type_name);
  if (!t) return nullptr;
  // Scripts ask for the same few types line after line; the walk's answer holds until the scene
  // changes shape.
  if (live_lookups_version_ != structure_version_) {
    live_lookups_.clear();
    live_lookups_version_ = structure_version_;
  }
  // A stored null counts as an answer too, so asking again for a type the scene lacks does not
  // repeat the walk.
  if (auto it = live_lookups_.find(t); it != live_lookups_.end()) return it->second.get();
  Component* found = walk_for_live_component(*t);
  live_lookups_[t] = found;
  return found;
}

Component* Engine::walk_for_live_component(const TypeInfo& type) const {
  const TypeInfo* t = &type;
  Component* inactive = nullptr;
  std::vector<SceneObject*> stack;
  auto rs = roots();
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (Component* c = o->get_component(*t)) {
      if (c->is_active_and_enabled()) return c;
      // Remembers the first match that is disabled or inactive, and returns it only if the whole
      // walk finds no active one.
      if (!inactive) inactive = c;
    }
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return inactive;
}

// [SECTION] Scenes and templates --------------------------------------------------------------

int Engine::build_index_of(const std::string& scene_name) const {
  for (size_t i = 0; i < build_list_.size(); ++i)
    if (build_list_[i] == scene_name) return static_cast<int>(i);
  return -1;
}

bool Engine::load_scene(const std::string& name) {
  int index = build_index_of(name);
  if (index < 0) {
    log_.error("load_scene: \"" + name + "\" is not in the build list (assets/build.json)");
    return false;
  }
  // The load happens at the end of the frame, and a second request before then replaces the first.
  // True means only that the name is in the build list; a missing file is noticed when the load
  // runs.
  pending_load_ = name;
  pending_load_index_ = index;
  return true;
}

bool Engine::load_scene(int build_index) {
  if (build_index < 0 || static_cast<size_t>(build_index) >= build_list_.size()) {
    log_.error("load_scene: build index " + std::to_string(build_index) + " is out of range");
    return false;
  }
  return load_scene(build_list_[static_cast<size_t>(build_index)]);
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(const std::string& name) {
  auto load = std::make_shared<AsyncLoad>();
  load->scene_name_ = name;
  int index = build_index_of(name);
  if (index < 0) {
    log_.error("load_scene_async: \"" + name + "\" is not in the build list (assets/build.json)");
    // The caller gets a load object even on failure, already done and marked failed, so it can be
    // polled without a null check.
    load->failed_ = true;
    load->done_ = true;
    return load;
  }
  events_.record("scene load started", {{"scene", name}});
  async_loads_.push_back({load, index});
  return load;
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(int build_index) {
  if (build_index < 0 || static_cast<size_t>(build_index) >= build_list_.size()) {
    auto load = std::make_shared<AsyncLoad>();
    load->failed_ = true;
    load->done_ = true;
    log_.error("load_scene_async: build index " + std::to_string(build_index) + " is out of range");
    return load;
  }
  return load_scene_async(build_list_[static_cast<size_t>(build_index)]);
}

// Loads before returning instead of at the end of the frame, so pointers into the previous scene
// are invalid once this succeeds.
bool Engine::load_scene_now(const std::string& name) {
  int index = build_index_of(name);
  if (index < 0) {
    log_.error("load_scene: \"" + name + "\" is not in the build list (assets/build.json)");
    return false;
  }
  return perform_scene_load(name, index);
}

bool Engine::load_scene_file(const std::string& path, const std::string& scene_name, int build_index) {
  // Forces a fresh check of the files on disk, so a scene edited since the start of this frame is
  // read again.
  ++json_epoch_;
  std::string err;
  std::shared_ptr<const nlohmann::json> doc = json_file(path, err);
  // The file is read before anything is unloaded, so a failure here leaves the running scene
  // untouched.
  if (!doc) {
    log_.error("scene \"" + scene_name + "\": " + err);
    load_errors_.push_back(err);
    return false;
  }
  unload_active_scene();
  structure_changed();
  active_scene_.name = scene_name;
  active_scene_.build_index = build_index;
  std::vector<std::string> errors;
  // A counter and not a flag, so builds may nest: hooks stay off until the outermost build has
  // finished.
  ++suspend_activation_;
  auto created = SceneLoader::build_scene(*this, active_scene_, doc, path, errors);
  --suspend_activation_;
  for (auto& e : errors) {
    log_.error(e);
    load_errors_.push_back(e);
  }
  structure_changed();  // the loader set activity and enable flags directly
  for (SceneObject* r : created)
    if (r->is_alive() && r->active_self()) activate_subtree(r);
  events_.record("scene activated", {{"scene", scene_name}, {"build_index", build_index}, {"errors", errors.size()}});
  return true;
}

void Engine::unload_active_scene() {
  // Until empty: a hook run during the unload may create objects in the scene that is going.
  for (int guard = 0; guard < 1000 && !active_scene_.roots.empty(); ++guard) {
    // The front is read again each time round because kill_object() removes the root from this
    // list. Survivor roots are kept elsewhere and are not touched.
    SceneObject* r = active_scene_.roots.front();
    if (r->is_alive())
      kill_object(r);
    else
      active_scene_.roots.erase(active_scene_.roots.begin());
  }
  active_scene_.roots.clear();
  reset_physics_contacts();
  compact_lists();
}

bool Engine::perform_scene_load(const std::string& name, int build_index) {
  return load_scene_file(asset_path("scenes/" + name + ".json"), name, build_index);
}

SceneObject* Engine::instantiate(const std::string& template_name, SceneObject* parent) {
  std::string err;
  std::string path = asset_path("templates/" + template_name + ".json");
  std::shared_ptr<const nlohmann::json> spec = json_file(path, err);
  if (!spec || !spec->is_object()) {
    log_.error("instantiate \"" + template_name + "\": " + (err.empty() ? path + ": expected one object" : err));
    return nullptr;
  }
  // The loader is given a small wrapper that names the template, not the file's own object, so
  // that the instance gets its own name: "Crate" becomes "Crate(Clone)".
  auto wrapper = std::make_shared<const nlohmann::json>(
      nlohmann::json{{"template", template_name}, {"name", template_name + "(Clone)"}});
  std::vector<std::string> errors;
  ++suspend_activation_;
  SceneObject* o =
      SceneLoader::build_object(*this, parent ? parent->scene() : &active_scene_, parent, wrapper, path, errors);
  --suspend_activation_;
  for (auto& e : errors) {
    log_.error(e);
    load_errors_.push_back(e);
  }
  if (o && o->active_in_hierarchy()) activate_subtree(o);
  return o;
}

SceneObject* Engine::instantiate(const SceneObject& original, SceneObject* parent) {
  if (!original.source_) {
    // Built in code: a bare copy of name, tag, flags and pose.
    SceneObject* o = create_object(original.name() + "(Clone)", parent);
    o->set_tag(original.tag());
    o->set_local_position(original.local_position());
    o->set_local_rotation(original.local_rotation());
    o->set_local_scale(original.local_scale());
    o->set_active(original.active_self());
    return o;
  }
  // Copies the description the original was built from, then overwrites name and active flag with
  // their present values. Other changes made to the original since it was built are not written
  // into this copy.
  auto spec = std::make_shared<nlohmann::json>(*original.source_);
  (*spec)["name"] = original.name() + "(Clone)";
  (*spec)["active"] = original.active_self();
  std::vector<std::string> errors;
  ++suspend_activation_;
  SceneObject* o = SceneLoader::build_object(*this, parent ? parent->scene() : &active_scene_, parent, spec,
                                             *original.source_file_, errors);
  --suspend_activation_;
  for (auto& e : errors) log_.error(e);
  if (o && o->active_in_hierarchy()) activate_subtree(o);
  return o;
}

// [SECTION] Assets ----------------------------------------------------------------------------

std::string Engine::asset_path(const std::string& relative) const {
  return config_.asset_dir + "/" + relative;
}

std::shared_ptr<const TimelineAsset> Engine::timeline(const std::string& name, std::string* error) {
  auto it = timeline_cache_.find(name);
  // A timeline is kept for the engine's lifetime once it has loaded, so later edits to its file
  // are not seen. Failures are not stored, and the next request tries the file again.
  if (it != timeline_cache_.end()) return it->second;
  std::string path = asset_path("timelines/" + name + ".json");
  nlohmann::json doc;
  std::string err;
  if (!SceneLoader::read_json_file(path, doc, err)) {
    if (error) *error = "timeline \"" + name + "\": " + err;
    return nullptr;
  }
  auto asset = parse_timeline(name, doc, err);
  if (!asset) {
    if (error) *error = path + ": " + err;
    return nullptr;
  }
  timeline_cache_[name] = asset;
  return asset;
}

std::shared_ptr<const nlohmann::json> Engine::json_file(const std::string& path, std::string& error) {
  // The first request for a path in an epoch checks the file's time and size; later ones return
  // from here without touching the disk. Documents are shared, so a caller still holding an older
  // version keeps it when the file changes.
  if (auto it = json_cache_.find(path);
      it != json_cache_.end() && it->second.doc && it->second.checked_in == json_epoch_)
    return it->second.doc;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    json_cache_.erase(path);
    nlohmann::json unused;
    SceneLoader::read_json_file(path, unused, error);  // the loader's own message for the failure
    return nullptr;
  }
  const int64_t mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // This creates an empty entry when the path is new, which is why a failed parse below has to
  // erase it again.
  ParsedFile& entry = json_cache_[path];
  if (entry.doc && entry.mtime_ns == mtime_ns && entry.size == static_cast<int64_t>(st.st_size)) {
    entry.checked_in = json_epoch_;
    return entry.doc;
  }
  // Asks the preloader for this exact modification time and size; if it returns nothing, the file
  // is parsed here.
  auto doc = service<JsonPreload>().take(path, mtime_ns, static_cast<int64_t>(st.st_size));
  if (!doc) {
    doc = std::make_shared<nlohmann::json>();
    if (!SceneLoader::read_json_file(path, *doc, error)) {
      json_cache_.erase(path);
      return nullptr;
    }
  }
  entry = {mtime_ns, static_cast<int64_t>(st.st_size), std::move(doc), json_epoch_};
  return entry.doc;
}

}  // namespace platform
