#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pipeline {

// RFC 4648, standard alphabet, with padding.
std::string base64Encode(const std::uint8_t* bytes, std::size_t count);

// Standard alphabet; other characters (line breaks) are skipped and the first "=" ends the data.
std::vector<std::uint8_t> base64DecodeLenient(std::string_view text);
// How many bytes base64DecodeLenient makes of the text.
std::size_t base64DecodedSize(std::string_view text);
// The same, handed to each in pieces of at most `piece` bytes, in order, until each returns false; nothing
// is kept.
void base64DecodeInPieces(std::string_view text, std::size_t piece,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& each);

// The values as little-endian 32-bit words, Base64-encoded.
std::string base64OfFloats(const std::vector<float>& values);
std::string base64OfUint32(const std::vector<std::uint32_t>& values);

}  // namespace pipeline
