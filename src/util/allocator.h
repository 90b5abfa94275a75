#pragma once

namespace util {

// How the C allocator keeps the memory this process frees; set once at the start, before any thread runs.
void tune_allocator();

}  // namespace util
