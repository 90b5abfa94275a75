#pragma once

#include <string_view>

namespace util {

// Notes that a stage of the start has been reached, with the wall-clock time, as a line of the file named by
// RAMU_START_TRACE (the start benchmark reads it). Without the variable it does nothing. Any thread.
void start_trace(std::string_view stage);

}  // namespace util
