// Stepwise sequences: C++20 coroutines started on a behaviour and resumed by the engine once a frame,
// after the frame's updates. They wait a frame, seconds of game time, a condition, a web request or
// another sequence, and end (aborted) when their behaviour's object is deactivated or destroyed.
//
//   platform::Sequence Splash::wait_then_load() {
//     co_await platform::wait_seconds(10);   // game time: frozen while the time scale is 0
//     LoadNext();
//   }
//   start_sequence(wait_then_load());
//
// Hazard: a sequence's frame outlives the statement that started it; capture nothing by reference
// from the caller's stack. Members of the owning behaviour are safe (the sequence dies with it).
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
// Older libc++ (the browser build's) has the same machinery under its Technical Specification name.
#include <experimental/coroutine>
#endif
#include <functional>
#include <memory>
#include <string>

namespace platform {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

enum class SequenceStatus { Running, Succeeded, Failed, Aborted };

// Shared by the engine and every handle; outlives the coroutine frame.
struct SequenceState {
  SequenceStatus status = SequenceStatus::Running;
  std::string error;
  bool is_done() const { return status != SequenceStatus::Running; }
};

// What a suspended sequence waits for; the engine checks it once a frame.
struct SequenceWait {
  enum class Kind { Frame, GameSeconds, RealSeconds, Condition, Request, Sequence } kind = Kind::Frame;
  double until = 0.0;               // GameSeconds / RealSeconds: absolute clock value
  uint64_t after_frame = 0;         // Frame: resume in a later frame than this
  std::function<bool()> condition;  // Condition; Request: the request has finished
  std::shared_ptr<SequenceState> other;
};

class Sequence {
 public:
  struct promise_type {
    SequenceWait wait;
    std::shared_ptr<SequenceState> state = std::make_shared<SequenceState>();

    Sequence get_return_object() { return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    // Suspended at first: the engine resumes it at once when it is started, so it runs up to its
    // first wait inside the call that started it.
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() { state->status = SequenceStatus::Succeeded; }
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept;
  Sequence(const Sequence&) = delete;
  ~Sequence();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

// Handle to a started sequence: status, and something another sequence can wait on.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  explicit SequenceHandle(std::shared_ptr<SequenceState> s) : state_(std::move(s)) {}
  bool is_running() const { return state_ && !state_->is_done(); }
  bool is_done() const { return !state_ || state_->is_done(); }
  SequenceStatus status() const { return state_ ? state_->status : SequenceStatus::Aborted; }
  const std::shared_ptr<SequenceState>& state() const { return state_; }

 private:
  std::shared_ptr<SequenceState> state_;
};

// The awaitables. Each stores its wait in the promise and suspends.
struct SequenceAwaiter {
  SequenceWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<Sequence::promise_type> h);
  void await_resume() const noexcept {}
};

SequenceAwaiter next_frame();
SequenceAwaiter wait_seconds(double game_seconds);
SequenceAwaiter wait_realtime(double real_seconds);  // unscaled: runs while paused
SequenceAwaiter wait_until(std::function<bool()> condition);
SequenceAwaiter wait_sequence(const SequenceHandle& other);

}  // namespace platform
