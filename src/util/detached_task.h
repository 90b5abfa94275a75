#pragma once

#include <functional>
#include <optional>
#include <string>

namespace util {

// Runs job on a new detached thread; returns the system's error text when the thread cannot be started.
std::optional<std::string> spawn_detached(std::function<void()> job);

}  // namespace util
