#include "kernel/parallel.h"

#include <algorithm>

namespace kernel {

void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& job) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t ranges = (count + grain - 1) / grain;
  if (ranges == 1) return job(0, count);
  forEachIndex(ranges, [&](std::size_t i) { job(i * grain, std::min(count, (i + 1) * grain)); });
}

}  // namespace kernel

#ifdef __EMSCRIPTEN__

namespace kernel {

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job) {
  for (std::size_t i = 0; i < count; ++i) job(i);
}

}  // namespace kernel

#else

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kernel {
namespace {

// The cores this process may run on (a job held to two cores sees two, not the machine's count).
std::size_t usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Threads started by calls still running, which the cores are shared with.
std::atomic<std::size_t> started{0};

}  // namespace

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job) {
  const std::size_t cores = usableCores(), busy = started.load();
  const std::size_t workers = std::max<std::size_t>(1, std::min(count, busy < cores ? cores - busy : 1));
  started += workers - 1;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        job(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  started -= workers - 1;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kernel

#endif
