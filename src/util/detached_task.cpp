/*
 * Hands a job to a thread nobody joins, so whatever the job refers to must outlive it.
 */
#include "util/detached_task.h"

#include <system_error>
#include <thread>

namespace util {

std::optional<std::string> spawn_detached(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return std::nullopt;
  } catch (const std::system_error& e) {
    return std::string(e.what());
  }
}

}  // namespace util
