#pragma once
// Independent jobs side by side on the machine's cores. The WebAssembly build has no threads: there they run
// one after another.
#include <cstddef>
#include <functional>

namespace kernel {

// Calls job(i) for every i below count; the first exception a job throws is rethrown once all have ended.
// Jobs that call it again share the cores left over rather than each taking all of them.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job);

// Calls job(begin, end) for consecutive ranges of at most `grain` indices that together cover those below
// count, side by side where there are several: for work on every triangle or vertex of a large mesh, each
// job writing only the results of its own range, so that they come out as one pass in order would give them.
void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& job);

// From now on at most `count` jobs run at once (0: one per core the process may run on), as when comparing
// a run on one thread with one on all.
void limitThreads(std::size_t count);

}  // namespace kernel
