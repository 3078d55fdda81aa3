// One worker thread and a queue; see thread_worker.h.
#include "platform/desktop/thread_worker.h"

namespace platform {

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
}

void ThreadWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    start_locked();
  }
  wake_.notify_one();
}

size_t ThreadWorker::unfinished() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + (running_ ? 1 : 0);
}

void ThreadWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with every job that was to run done
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
  }
}

}  // namespace platform
