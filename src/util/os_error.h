#pragma once

#include <string>

namespace util {

// The system's message for an error code, then " (os error N)".
std::string os_error_text(int code);

}  // namespace util
