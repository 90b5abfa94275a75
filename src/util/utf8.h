#pragma once

#include <string>
#include <string_view>

namespace util {

// Whether the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace util
