#include "base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pipeline {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string littleEndianWords(const std::uint32_t* words, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(words[i] >> shift));
  }
  return base64Encode(bytes.data(), bytes.size());
}

// The value of every byte of the alphabet; -1 for the others.
const std::array<int, 256>& alphabetValues() {
  static const std::array<int, 256> values = [] {
    std::array<int, 256> out;
    out.fill(-1);
    for (int i = 0; i < 64; ++i) out[static_cast<unsigned char>(kAlphabet[i])] = i;
    return out;
  }();
  return values;
}

// Hands every decoded byte to emit until it returns false; false when it did.
template <class Emit>
bool decodeEach(std::string_view text, Emit emit) {
  const std::array<int, 256>& values = alphabetValues();
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = values[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (!emit(static_cast<std::uint8_t>(group >> bits))) return false;
    }
  }
  return true;
}

}  // namespace

std::string base64Encode(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  out.reserve((count + 2) / 3 * 4);
  for (std::size_t i = 0; i < count; i += 3) {
    const std::size_t left = count - i;
    const std::uint32_t group = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

void base64DecodeInPieces(std::string_view text, std::size_t piece,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& each) {
  std::vector<std::uint8_t> out;
  out.reserve(std::min(piece, text.size() / 4 * 3));
  const bool whole = decodeEach(text, [&](std::uint8_t byte) {
    out.push_back(byte);
    if (out.size() < piece) return true;
    const bool more = each(out.data(), out.size());
    out.clear();
    return more;
  });
  if (whole && !out.empty()) each(out.data(), out.size());
}

std::size_t base64DecodedSize(std::string_view text) {
  const std::array<int, 256>& values = alphabetValues();
  std::size_t characters = 0;
  for (const char c : text.substr(0, text.find('='))) characters += values[static_cast<unsigned char>(c)] >= 0;
  return characters * 6 / 8;
}

std::vector<std::uint8_t> base64DecodeLenient(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  decodeEach(text, [&](std::uint8_t byte) {
    out.push_back(byte);
    return true;
  });
  return out;
}

std::string base64OfFloats(const std::vector<float>& values) {
  std::vector<std::uint32_t> words(values.size());
  if (!values.empty()) std::memcpy(words.data(), values.data(), values.size() * sizeof(float));
  return littleEndianWords(words.data(), words.size());
}

std::string base64OfUint32(const std::vector<std::uint32_t>& values) {
  return littleEndianWords(values.data(), values.size());
}

}  // namespace pipeline
