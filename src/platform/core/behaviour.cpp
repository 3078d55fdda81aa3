// Behaviour helpers that forward to the engine.
#include "platform/core/behaviour.h"

#include "platform/core/engine.h"

namespace platform {

void Behaviour::invoke(const std::string& op, double delay) {
  engine().schedule(this, op, delay, 0);
}
void Behaviour::invoke_repeating(const std::string& op, double delay, double rate) {
  // A zero or negative rate is passed as 0, which the engine treats as a one-shot: the operation
  // runs once after the delay and is dropped. A rate of 2 moves its due time on by 2 seconds after
  // each run.
  engine().schedule(this, op, delay, rate > 0 ? rate : 0.0);
}
void Behaviour::cancel_invoke() {
  // A null name matches every pending call of this behaviour.
  engine().cancel_scheduled(this, nullptr);
}
void Behaviour::cancel_invoke(const std::string& op) {
  engine().cancel_scheduled(this, &op);
}
bool Behaviour::is_invoking(const std::string& op) const {
  return engine().is_scheduled(this, op);
}
SequenceHandle Behaviour::start_sequence(Sequence seq) {
  return engine().start_sequence(this, std::move(seq));
}
void Behaviour::stop_all_sequences() {
  engine().stop_sequences(this);
}

namespace detail {
unsigned behaviour_hooks_of_base() {
  return 0;
}
}  // namespace detail

}  // namespace platform
