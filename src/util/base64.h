#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace util {

// RFC 4648, standard alphabet, always padded.
std::string base64_encode(const unsigned char* bytes, std::size_t size);

// Decodes only the canonical form: padding present and exact, nothing outside the alphabet, the unused low bits
// of the last symbol zero. Returns the bytes, or the reason the text was refused.
std::variant<std::vector<unsigned char>, std::string> base64_decode(std::string_view text);

}  // namespace util
