// Work the frame must not wait for (the disk's sync of a cache write, an icon's decode), run in
// the order it was handed in. The desktop's worker is a thread of its own; a host without threads
// runs each job where it is posted.
#pragma once
#include <cstddef>
#include <functional>

namespace platform {

class BackgroundWorker {
 public:
  // What the worker's end does with the jobs not started yet.
  enum class AtExit { Finish, Drop };
  virtual ~BackgroundWorker() = default;
  // `job` runs once, off the frame where the host can; jobs run one at a time, in order. It must
  // not touch the engine: results go back through the poster's own state.
  virtual void post(std::function<void()> job) = 0;
  // Gets ready now rather than with the first job (starting a thread costs more than a frame).
  virtual void start() {}
  // Jobs posted and not yet returned (queued or running). Once it reads 0, everything a job
  // wrote for its poster is written: a headless host waits for that before its next frame.
  virtual size_t unfinished() const = 0;
};

// Runs every job at once, inside post(): the worker of a host without threads.
class InlineWorker : public BackgroundWorker {
 public:
  void post(std::function<void()> job) override { job(); }
  size_t unfinished() const override { return 0; }
};

}  // namespace platform
