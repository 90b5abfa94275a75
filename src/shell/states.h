#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace shell {

// One shared record behind its own mutex.
template <typename T>
struct Managed {
  std::mutex mutex;
  T value;
};

// A managed record, locked for as long as this object lives.
template <typename T>
class Locked {
 public:
  explicit Locked(std::shared_ptr<Managed<T>> state) : state_(std::move(state)), lock_(state_->mutex) {}
  T& operator*() { return state_->value; }
  T* operator->() { return &state_->value; }

 private:
  std::shared_ptr<Managed<T>> state_;
  std::unique_lock<std::mutex> lock_;
};

// The application's shared states: at most one per type, looked up by type.
class StateRegistry {
 public:
  // Keeps the first state of a type: returns false and drops value when one is managed already.
  template <typename T>
  bool manage(T value) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto state = std::make_shared<Managed<T>>();
    state->value = std::move(value);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // The state of type T, or nullptr when none is managed.
  template <typename T>
  std::shared_ptr<Managed<T>> find() const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<Managed<T>>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace shell
