// One worker thread and a queue; see thread_worker.h.
#include "platform/desktop/thread_worker.h"

namespace platform {

namespace {

// How long the thread looks for the next job after one, and how often.
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr auto kLingerPoll = std::chrono::milliseconds(1);

}  // namespace

ThreadWorker::~ThreadWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (at_exit_ == AtExit::Drop) queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ThreadWorker::start_locked() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void ThreadWorker::start() {
  std::lock_guard lock(mutex_);
  start_locked();
  // Started because jobs are expected: the first of them wakes nobody either.
  lingering_ = true;
  last_job_ = std::chrono::steady_clock::now();
}

void ThreadWorker::post(std::function<void()> job) {
  bool wake = true;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    start_locked();
    wake = !lingering_;
  }
  if (wake) wake_.notify_one();
}

size_t ThreadWorker::unfinished() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + (running_ ? 1 : 0);
}

void ThreadWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (lingering_ && queue_.empty() && !stopping_) {
      wake_.wait_for(lock, kLingerPoll);
      // Decided under the lock: a post from now on sees it and wakes the thread.
      if (queue_.empty() && std::chrono::steady_clock::now() - last_job_ > kLinger) lingering_ = false;
    }
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with every job that was to run done
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
    lingering_ = true;
    last_job_ = std::chrono::steady_clock::now();
  }
}

}  // namespace platform
