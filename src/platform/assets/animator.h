// Animation controllers: named flags, triggers and states that the game reads and writes.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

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
