// Work the game started off the main thread and waits for (a descriptor parse, a file write, a
// decode), counted so that a headless host can wait for it instead of letting game time run on.
#pragma once
#include <atomic>
#include <memory>

namespace platform {

class PendingWork {
 public:
  // Counts one piece of work for as long as it lives. It shares the count, so it may outlive
  // the engine (a sequence torn down after it).
  class Scope {
   public:
    explicit Scope(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) { ++*count_; }
    ~Scope() {
      if (count_) --*count_;
    }
    Scope(Scope&& other) noexcept : count_(std::move(other.count_)) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope& operator=(Scope&&) = delete;

   private:
    std::shared_ptr<std::atomic<int>> count_;
  };

  Scope scope() { return Scope(count_); }
  int count() const { return count_->load(); }

 private:
  std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace platform
