// Sequence coroutine plumbing and awaitables.
#include "platform/core/sequence.h"

#include <exception>

#include "platform/core/engine.h"

namespace platform {

// Records how a coroutine ended and builds the waits it suspends on. Each awaitable function fills
// a SequenceWait with a kind and the clock reading or condition it needs; co_await then moves that
// wait into the promise for the engine to check. Clocks are sampled when the function is called
// and count as 0 when no engine is current. An escaped exception is kept in the shared state, so
// handles can still read it after the frame is gone.
void Sequence::promise_type::unhandled_exception() {
  state->status = SequenceStatus::Failed;
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    state->error = e.what();
  } catch (...) {
    state->error = "unknown exception";
  }
  if (Engine* e = Engine::current_or_null()) e->log().error("sequence failed: " + state->error);
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
  if (this != &o) {
    // The frame held so far must be destroyed before its handle is overwritten, or it would leak;
    // o is then emptied so that its destructor does not destroy the moved frame.
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Sequence::~Sequence() {
  if (handle_) handle_.destroy();
}

void SequenceAwaiter::await_suspend(coro::coroutine_handle<Sequence::promise_type> h) {
  h.promise().wait = std::move(wait);
}

namespace {
Engine* eng() {
  return Engine::current_or_null();
}
}  // namespace

SequenceAwaiter next_frame() {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::Frame;
  a.wait.after_frame = eng() ? eng()->frame_count() : 0;
  return a;
}

SequenceAwaiter wait_seconds(double s) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::GameSeconds;
  // An absolute time: called at clock 12.5 with s = 10, the wait ends at 22.5.
  a.wait.until = (eng() ? eng()->time() : 0) + s;
  a.wait.after_frame = eng() ? eng()->frame_count() : 0;
  return a;
}

SequenceAwaiter wait_realtime(double s) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::RealSeconds;
  a.wait.until = (eng() ? eng()->unscaled_time() : 0) + s;
  a.wait.after_frame = eng() ? eng()->frame_count() : 0;
  return a;
}

SequenceAwaiter wait_until(std::function<bool()> condition) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::Condition;
  a.wait.condition = std::move(condition);
  a.wait.after_frame = eng() ? eng()->frame_count() : 0;
  return a;
}

SequenceAwaiter wait_sequence(const SequenceHandle& other) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::Sequence;
  a.wait.other = other.state();
  a.wait.after_frame = eng() ? eng()->frame_count() : 0;
  return a;
}

}  // namespace platform
