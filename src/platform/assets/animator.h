// Animation controllers: named flags, triggers and states that the game reads and writes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// Animation controller: named bool flags and triggers, states played by name, an avatar. There
// is no transition graph: the game's flags, triggers and states are read by the model renderers,
// which pick the clips they show from them (see mesh_renderer.h).
class Animator : public Component {
  TORVANE_TYPE(Animator)
 public:
  std::string avatar;
  std::string defaultState = "Idle";
  std::vector<std::string> bools;  // flags the controller declares (others are still accepted)

  void SetBool(const std::string& name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool has_trigger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(std::string_view name) const;
  bool has_float(std::string_view name) const { return float_values_.find(name) != float_values_.end(); }
  // A number that moves on whenever a flag's value changes, never the same for two animators or
  // two sets of flags, so a reader may keep what it read from the flags while it stays.
  uint64_t flags_serial() const { return flags_serial_; }
  void Play(const std::string& state);
  const std::string& current_state() const;  // layer 0
  void set_avatar(const std::string& a);
  // The last state played or trigger fired, and a count that moves on with each, so a renderer
  // sees a state played twice in a row as two cues.
  const std::string& last_cue() const { return last_cue_; }
  uint64_t cue_serial() const { return cue_serial_; }

 private:
  std::map<std::string, bool, std::less<>> bool_values_;
  std::map<std::string, float, std::less<>> float_values_;
  uint64_t flags_serial_ = next_flags_serial();
  static uint64_t next_flags_serial();
  std::map<std::string, bool> triggers_;
  std::string state_;
  std::string last_cue_;
  uint64_t cue_serial_ = 0;
  void cue(const std::string& name) {
    last_cue_ = name;
    ++cue_serial_;
  }
};

}  // namespace platform
