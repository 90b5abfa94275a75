/*
 * Checks and repairs UTF-8 through one scanner that classifies the sequence at an index. The
 * callers differ in what they do with a fault: utf8_fault stops and describes it, utf8_lossy
 * substitutes and goes on.
 */
#include "util/utf8.h"

namespace util {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

enum class Status { Valid, Invalid, Incomplete };

// The sequence at i (RFC 3629: no overlongs, no surrogates, at most U+10FFFF): its length when valid,
// else how many bytes form the invalid start (1 to 3), or the end of the text inside a sequence.
struct Sequence {
  Status status;
  std::size_t length;
};

Sequence scan(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return {Status::Valid, 1};
  std::size_t width = 0;
  // Only the second byte needs a narrower range. After E0 or F0 a lower one would be an overlong
  // form, after ED a higher one a surrogate, and after F4 a higher one would pass U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    width = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    width = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    width = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return {Status::Invalid, 1};
  }
  for (std::size_t k = 1; k < width; ++k) {
    // Length 0 cannot advance an index, so callers must handle Incomplete before adding it.
    if (i + k >= s.size()) return {Status::Incomplete, 0};
    const unsigned char next = at(i + k);
    const bool fits = k == 1 ? next >= low && next <= high : is_continuation(next);
    // The k bytes before the misfit form the fault, so E2 82 41 gives 2 and leaves 41 to be read
    // afresh.
    if (!fits) return {Status::Invalid, k};
  }
  return {Status::Valid, width};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Sequence seq = scan(bytes, i);
    if (seq.status == Status::Valid) {
      out.append(bytes.substr(i, seq.length));
      i += seq.length;
    } else {
      out += kReplacement;
      // Moving one byte gives one U+FFFD for each byte of a broken sequence: E2 82 41 becomes two
      // of them and "A".
      ++i;
    }
  }
  return out;
}

std::optional<std::string> utf8_fault(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence seq = scan(bytes, i);
    if (seq.status == Status::Incomplete) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    if (seq.status == Status::Invalid) {
      return "invalid utf-8 sequence of " + std::to_string(seq.length) + " bytes from index " + std::to_string(i);
    }
    i += seq.length;
  }
  return std::nullopt;
}

bool is_utf8(std::string_view bytes) { return !utf8_fault(bytes); }

}  // namespace util
