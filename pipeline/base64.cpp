/*
 * Converts bytes to Base64 and back, with helpers that encode floats and 32-bit integers as
 * little-endian words. Both decoders run through one loop that passes each byte to a callback,
 * which either fills a single buffer or hands out pieces and may stop early. The size function
 * counts characters by the same rules, so it agrees with the decoders without decoding.
 */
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
    // Shifts take the low byte first, so the text is the same whatever the machine's byte order.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(words[i] >> shift));
  }
  return base64Encode(bytes.data(), bytes.size());
}

// The value of every byte of the alphabet; -1 for the others.
const std::array<int, 256>& alphabetValues() {
  // Built on the first call and then shared; initialising a local static is thread-safe.
  static const std::array<int, 256> values = [] {
    std::array<int, 256> out;
    out.fill(-1);
    for (int i = 0; i < 64; ++i) out[static_cast<unsigned char>(kAlphabet[i])] = i;
    return out;
  }();
  return values;
}

// Hands every decoded byte to emit until it returns false; false when it did. Four alphabet characters from
// the start of a group are read at once: the text of a long content is that nearly whole.
template <class Emit>
bool decodeEach(std::string_view text, Emit emit) {
  const std::array<int, 256>& values = alphabetValues();
  const auto valueAt = [&](std::size_t at) { return values[static_cast<unsigned char>(text[at])]; };
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The fast path needs an empty bit buffer. After a skipped character the slow path below takes
    // over until its bits are used up, then this one resumes.
    if (bits == 0 && at + 4 <= text.size()) {
      const int a = valueAt(at), b = valueAt(at + 1), c = valueAt(at + 2), d = valueAt(at + 3);
      // An unknown character has the value -1, whose sign bit survives the OR, so one comparison
      // checks all four.
      if ((a | b | c | d) >= 0) {
        // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
        const std::uint32_t whole = (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
                                    (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
        if (!emit(static_cast<std::uint8_t>(whole >> 16)) || !emit(static_cast<std::uint8_t>(whole >> 8)) ||
            !emit(static_cast<std::uint8_t>(whole))) {
          return false;
        }
        at += 4;
        continue;
      }
    }
    const char c = text[at++];
    if (c == '=') break;
    const int value = values[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    // At most one byte is complete after each character. Bits left at the end that do not fill a
    // byte are dropped.
    if (bits >= 8) {
      bits -= 8;
      if (!emit(static_cast<std::uint8_t>(group >> bits))) return false;
    }
  }
  return true;
}

bool isAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') | (c >= 'a' && c <= 'z') | (c >= '0' && c <= '9') | (c == '+') | (c == '/');
}

}  // namespace

std::string base64Encode(const std::uint8_t* bytes, std::size_t count) {
  // Four characters for each started group of three bytes: 1 byte gives 4, 4 bytes give 8. Filling
  // with '=' beforehand leaves the padding in place.
  std::string out((count + 2) / 3 * 4, '=');
  char* to = &out[0];
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3, to += 4) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    to[0] = kAlphabet[(group >> 18) & 63];
    to[1] = kAlphabet[(group >> 12) & 63];
    to[2] = kAlphabet[(group >> 6) & 63];
    to[3] = kAlphabet[group & 63];
  }
  // One or two bytes left: their characters, the rest of the group stays padding.
  if (i < count) {
    // The single byte 0x4D gives "TQ=="; a second byte would also replace the first '='.
    const std::uint32_t group = (bytes[i] << 16) | (i + 1 < count ? bytes[i + 1] << 8 : 0);
    to[0] = kAlphabet[(group >> 18) & 63];
    to[1] = kAlphabet[(group >> 12) & 63];
    if (i + 1 < count) to[2] = kAlphabet[(group >> 6) & 63];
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
    // The buffer is reused, so the pointer given to each is good only during that call.
    out.clear();
    return more;
  });
  // The last, shorter piece is delivered only if each has not stopped the decoding.
  if (whole && !out.empty()) each(out.data(), out.size());
}

std::size_t base64DecodedSize(std::string_view text) {
  std::size_t characters = 0;
  for (const char c : text.substr(0, text.find('='))) characters += isAlphabet(static_cast<unsigned char>(c));
  // Rounds down as the decoder does: 6 characters hold 36 bits, hence 4 bytes.
  return characters * 6 / 8;
}

// Written into room for the most bytes the text can hold (three for four characters, two for a last three).
std::vector<std::uint8_t> base64DecodeLenient(std::string_view text) {
  // 7 characters give room for 1 * 3 + 2 = 5 bytes, exactly what they hold; the excess is cut off
  // below.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 2);
  std::size_t used = 0;
  decodeEach(text, [&](std::uint8_t byte) {
    out[used++] = byte;
    return true;
  });
  out.resize(used);
  return out;
}

std::string base64OfFloats(const std::vector<float>& values) {
  std::vector<std::uint32_t> words(values.size());
  // Copies the bit patterns unchanged, so NaNs and negative zero survive; an empty vector may have
  // no data pointer to pass.
  if (!values.empty()) std::memcpy(words.data(), values.data(), values.size() * sizeof(float));
  return littleEndianWords(words.data(), words.size());
}

std::string base64OfUint32(const std::vector<std::uint32_t>& values) {
  return littleEndianWords(values.data(), values.size());
}

}  // namespace pipeline
