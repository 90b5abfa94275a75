#pragma once
// Independent jobs side by side on the machine's cores. The WebAssembly build has no threads: there they run
// one after another.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace kernel {

// Calls job(i) for every i below count; the first exception a job throws is rethrown once all have ended.
// Jobs that call it again share the cores left over rather than each taking all of them.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job);

// Calls job(begin, end) for consecutive ranges of at most `grain` indices that together cover those below
// count, side by side where there are several: for work on every triangle or vertex of a large mesh, each
// job writing only the results of its own range, so that they come out as one pass in order would give them.
void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& job);

// Sorts the items by `less`, which must order every two of them (none equal): ranges of them side by side,
// then merged in pairs side by side. The order is the one std::sort gives.
template <typename T, typename Less>
void sortSideBySide(std::vector<T>& items, Less less) {
  constexpr std::size_t kRange = 1 << 14;
#ifdef __EMSCRIPTEN__
  constexpr bool inOne = true;  // no threads: merging would only add work
#else
  constexpr bool inOne = false;
#endif
  if (inOne || items.size() <= kRange) return std::sort(items.begin(), items.end(), less);
  forEachRange(items.size(), kRange, [&](std::size_t from, std::size_t to) {
    std::sort(items.begin() + from, items.begin() + to, less);
  });
  std::vector<T> merged(items.size());
  for (std::size_t width = kRange; width < items.size(); width *= 2) {
    forEachRange(items.size(), 2 * width, [&](std::size_t from, std::size_t to) {
      const std::size_t middle = std::min(from + width, to);
      std::merge(items.begin() + from, items.begin() + middle, items.begin() + middle, items.begin() + to,
                 merged.begin() + from, less);
    });
    items.swap(merged);
  }
}

// From now on at most `count` jobs run at once (0: one per core the process may run on), as when comparing
// a run on one thread with one on all.
void limitThreads(std::size_t count);

}  // namespace kernel
