// The desktop's background worker: one thread of its own, started with the first job (or start()),
// working through the jobs in the order they were posted. Waking a sleeping thread costs the
// poster tens of microseconds on a virtual machine (about a menu frame), and jobs come in bursts
// (a download's cache write, then its decode): for a while after a job the thread looks for the
// next one every millisecond instead of sleeping, and a job posted then wakes nobody.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/services/background_worker.h"

namespace platform {

class ThreadWorker : public BackgroundWorker {
 public:
  explicit ThreadWorker(AtExit at_exit) : at_exit_(at_exit) {}
  // Finishes the job running now, then the queued ones too or drops them, as `at_exit` said.
  ~ThreadWorker() override;
  void post(std::function<void()> job) override;
  void start() override;
  size_t unfinished() const override;

 private:
  void run();
  void start_locked();

  const AtExit at_exit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;  // a job taken from the queue has not returned yet
  bool stopping_ = false;
  bool lingering_ = false;  // looking for jobs every millisecond: a post need not wake the thread
  std::chrono::steady_clock::time_point last_job_;
  std::thread thread_;
};

}  // namespace platform
