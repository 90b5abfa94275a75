#pragma once

#include <string>
#include <string_view>

namespace util {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace util
