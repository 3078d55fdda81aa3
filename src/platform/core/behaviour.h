// Base of the game's behaviours: the hooks the engine calls, scheduled calls and sequences.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"
#include "platform/core/type_builder.h"

namespace platform {

class BoxCollider;

class Behaviour : public Component {
 public:
  // Hooks. Only the ones a type overrides are called (per-frame lists are built from that).
  virtual void awake() {}  // once, when the object first becomes active
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void start() {}  // once, before the first update
  virtual void update() {}
  virtual void late_update() {}   // after every update, scheduled call and sequence
  virtual void fixed_update() {}  // each physics step
  virtual void on_gui() {}        // the immediate-mode GUI pass
  virtual void on_application_focus(bool) {}
  // Hazard: trigger hooks run while the engine walks the contact list; destroy with
  // Engine::destroy (deferred), never destroy_immediate, from inside them.
  virtual void on_trigger_enter(BoxCollider&) {}
  virtual void on_trigger_exit(BoxCollider&) {}
  virtual void on_destroy() {}

  bool has_started() const { return started_; }

  // Scheduled calls of this behaviour's own named operations, in seconds of game time. They do
  // not run while the time scale is 0, keep running while the object is inactive, and are
  // dropped when the behaviour is destroyed.
  void invoke(const std::string& op, double delay_seconds);
  void invoke_repeating(const std::string& op, double delay_seconds, double rate_seconds);
  void cancel_invoke();
  void cancel_invoke(const std::string& op);
  bool is_invoking(const std::string& op) const;

  // Starts a sequence on this behaviour: it runs at once up to its first wait.
  SequenceHandle start_sequence(Sequence seq);
  void stop_all_sequences();

 private:
  friend class Engine;
  friend class SceneObject;
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool was_enabled_callback_ = false;  // on_enable delivered and not yet matched by on_disable
};

}  // namespace platform
