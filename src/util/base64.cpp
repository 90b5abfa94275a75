/*
 * Converts between bytes and base64 text, three bytes to four symbols. Encoding packs each group
 * into 24 bits and cuts them into six-bit indexes. Decoding checks the whole text before it
 * collects a single bit, so a refused text yields a reason and no bytes.
 */
#include "util/base64.h"

namespace util {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The symbol is shown as its decimal byte value, so "*" at offset 2 ends in "42, offset 2.".
std::string invalid_symbol(std::string_view prefix, char c, std::size_t offset) {
  return std::string(prefix) + std::to_string(static_cast<unsigned char>(c)) + ", offset " + std::to_string(offset) +
         ".";
}

}  // namespace

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t left = size - i;
    const unsigned v = bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += left > 1 ? kAlphabet[v >> 6 & 63] : '=';
    out += left > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

std::variant<std::vector<unsigned char>, std::string> base64_decode(std::string_view text) {
  const std::size_t data = std::min(text.find('='), text.size());
  for (std::size_t i = 0; i < data; ++i) {
    if (symbol_value(text[i]) < 0) return invalid_symbol("Invalid symbol ", text[i], i);
  }
  // After the first "=" only padding may follow; anything else makes that "=" the misplaced symbol.
  if (text.find_first_not_of('=', data) != std::string_view::npos) return invalid_symbol("Invalid symbol ", '=', data);
  const std::size_t tail = data % 4;
  // A lone extra symbol carries six bits, too few for a byte, so no padding could complete it.
  if (tail == 1) return "Invalid input length: " + std::to_string(text.size());
  const std::size_t padding = text.size() - data;
  if (padding != (tail == 0 ? 0 : 4 - tail)) return std::string("Invalid padding");
  if (tail != 0) {
    // Two symbols carry 12 bits for one byte and leave four unused; three carry 18 for two bytes
    // and leave two. "QQ==" passes because Q is 16, while "QR==" is refused at offset 1.
    const int unused_bits_mask = tail == 2 ? 0x0F : 0x03;
    if ((symbol_value(text[data - 1]) & unused_bits_mask) != 0) {
      return invalid_symbol("Invalid last symbol ", text[data - 1], data - 1);
    }
  }

  std::vector<unsigned char> out;
  out.reserve(data / 4 * 3 + 2);
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data; ++i) {
    // At most six bits are pending before a symbol is added; the mask drops older ones already
    // written out.
    buffer = (buffer << 6 | static_cast<unsigned>(symbol_value(text[i]))) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>(buffer >> bits & 0xFF));
    }
  }
  return out;
}

}  // namespace util
