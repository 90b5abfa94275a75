#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace util {

// Runs job on a new thread with the given stack size and waits for it.
// Returns the system's error text when the thread cannot be started.
std::optional<std::string> run_on_stack_thread(std::size_t stack_bytes, const std::string& name,
                                               const std::function<void()>& job);

}  // namespace util
