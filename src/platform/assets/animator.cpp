// Animation controllers: named flags, triggers and states that the game reads and writes.
#include "platform/assets/animator.h"

#include <atomic>

#include "platform/core/engine.h"

namespace platform {

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("avatar", &Animator::avatar).field("defaultState", &Animator::defaultState).field("bools", &Animator::bools);
  t.op("SetTrigger", &Animator::SetTrigger).op("Play", &Animator::Play);
}
TORVANE_REGISTER(Animator)

void Animator::SetBool(const std::string& name, bool value) {
  auto it = bool_values_.find(name);
  // Writing the value a flag already has stops here, so it neither moves the serial that readers
  // compare nor records an event. A first write of false does go on, since the name is not in the
  // map yet.
  if (it != bool_values_.end() && it->second == value) return;
  bool_values_[name] = value;
  flags_serial_ = next_flags_serial();
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"bool", name}, {"value", value}});
}
uint64_t Animator::next_flags_serial() {
  // One counter serves every animator, which keeps serials distinct between them; the first call
  // returns 0 + 1 = 1. Relaxed order is enough because only uniqueness matters.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool Animator::GetBool(std::string_view name) const {
  auto it = bool_values_.find(name);
  return it != bool_values_.end() && it->second;
}
// The trigger stays set until ResetTrigger, and firing it again while set still counts as a new
// cue.
void Animator::SetTrigger(const std::string& name) {
  triggers_[name] = true;
  cue(name);
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"trigger", name}});
}
// Erases only the pending trigger; the last cue and its count stay as they were.
void Animator::ResetTrigger(const std::string& name) {
  triggers_.erase(name);
}
bool Animator::has_trigger(const std::string& name) const {
  return triggers_.count(name) != 0;
}
void Animator::SetFloat(const std::string& name, float value) {
  float_values_[name] = value;
}
// A name never set reads as 0; has_float tells that apart from a stored 0.
float Animator::GetFloat(std::string_view name) const {
  auto it = float_values_.find(name);
  return it == float_values_.end() ? 0.0f : it->second;
}
void Animator::Play(const std::string& state) {
  state_ = state;
  cue(state);
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"play", state}});
}
// Until Play is given a non-empty name, this follows defaultState.
const std::string& Animator::current_state() const {
  return state_.empty() ? defaultState : state_;
}
void Animator::set_avatar(const std::string& a) {
  avatar = a;
  if (object()) engine().events().record("animator", {{"object", object()->path()}, {"avatar", a}});
}

}  // namespace platform
