// The desktop's background worker: jobs run in order whether the thread is looking for them or asleep.
#include "platform/desktop/thread_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits (up to 5 s) until the worker has nothing left.
bool drained(const platform::ThreadWorker& worker) {
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    if (worker.unfinished() == 0) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

}  // namespace

// A job posted while the thread still looks for the next one wakes nobody; one posted once it has
// gone to sleep wakes it. Either way every job runs, once, in the order posted.
TEST(ThreadWorker, JobsPostedWhileItLooksOrAfterItSleptAllRunInOrder) {
  platform::ThreadWorker worker(platform::BackgroundWorker::AtExit::Finish);
  std::mutex lock;
  std::vector<int> ran;
  auto job = [&](int n) {
    return [&, n] {
      std::lock_guard g(lock);
      ran.push_back(n);
    };
  };
  worker.start();
  int next = 0;
  for (int i = 0; i < 20; ++i) {
    worker.post(job(next++));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(drained(worker));
  // Long enough for the thread to stop looking and sleep.
  std::this_thread::sleep_for(700ms);
  worker.post(job(next++));
  worker.post(job(next++));
  ASSERT_TRUE(drained(worker));
  std::vector<int> expected;
  for (int i = 0; i < next; ++i) expected.push_back(i);
  std::lock_guard g(lock);
  EXPECT_EQ(ran, expected);
}

// Going away finishes what is queued, looking or not.
TEST(ThreadWorker, FinishesQueuedJobsWhenItGoes) {
  int ran = 0;
  {
    platform::ThreadWorker worker(platform::BackgroundWorker::AtExit::Finish);
    worker.post([&] { std::this_thread::sleep_for(20ms); });
    for (int i = 0; i < 5; ++i) worker.post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 5);
}
