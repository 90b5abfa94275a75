#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace util {

// Whether the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view bytes);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Nothing for valid UTF-8; else the first fault, described as "invalid utf-8 sequence of N bytes from
// index I" (N bytes starting at I can begin no character) or "incomplete utf-8 byte sequence from index I".
std::optional<std::string> utf8_fault(std::string_view bytes);

}  // namespace util
