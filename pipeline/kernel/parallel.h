#pragma once
// Independent jobs side by side on the machine's cores. The WebAssembly build has no threads: there they run
// one after another.
#include <cstddef>
#include <functional>

namespace kernel {

// Calls job(i) for every i below count; the first exception a job throws is rethrown once all have ended.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace kernel
