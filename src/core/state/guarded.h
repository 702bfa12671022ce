#pragma once

#include <exception>
#include <mutex>
#include <stdexcept>

namespace kitbench {

// Thrown by Guarded::lock() once an earlier holder left by an exception.
class PoisonedLockError : public std::runtime_error {
 public:
  PoisonedLockError() : std::runtime_error("poisoned lock: another task failed inside") {}
};

// A value under one exclusive lock. A holder that leaves by an exception may have left the value
// half-changed, so the lock is marked poisoned and every later lock() fails.
template <class T>
class Guarded {
 public:
  class Access {
   public:
    explicit Access(Guarded& owner)
        : owner_(owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {
      if (owner_.poisoned_) throw PoisonedLockError();
    }
    ~Access() {
      if (std::uncaught_exceptions() > exceptions_at_entry_) owner_.poisoned_ = true;
    }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Guarded& owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

  Access lock() { return Access(*this); }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace kitbench
