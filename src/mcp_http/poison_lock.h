#pragma once

#include <exception>
#include <mutex>

namespace mcp_http {

// A mutex that stays marked once a holder left it by an exception: what it guards may be half changed, so
// later users take it, see the mark and refuse to rely on the data.
class PoisonableMutex {
 private:
  friend class PoisonGuard;
  std::mutex mutex_;
  bool poisoned_ = false;
};

// Holds a PoisonableMutex for one scope and marks it when the scope is left by an exception.
class PoisonGuard {
 public:
  explicit PoisonGuard(PoisonableMutex& mutex)
      : mutex_(mutex), lock_(mutex.mutex_), exceptions_(std::uncaught_exceptions()) {}
  ~PoisonGuard() {
    if (std::uncaught_exceptions() > exceptions_) mutex_.poisoned_ = true;
  }
  PoisonGuard(const PoisonGuard&) = delete;
  PoisonGuard& operator=(const PoisonGuard&) = delete;

  bool poisoned() const { return mutex_.poisoned_; }

 private:
  PoisonableMutex& mutex_;
  std::lock_guard<std::mutex> lock_;
  int exceptions_;
};

}  // namespace mcp_http
