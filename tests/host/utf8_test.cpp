/*
 * Table-driven checks of three UTF-8 helpers: one replaces bad bytes, one tests validity, and one
 * words the first fault, with the first table driving both the replacing and the testing helper.
 */
#include "util/utf8.h"

#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
  std::string input;
  std::string expected;
};

TEST(Utf8Lossy, ReplacesEveryIllFormedSequence) {
  const std::string r = "\xEF\xBF\xBD";
  // Each byte of a bad sequence gets its own U+FFFD, so the truncated E2 82 gives two marks, not
  // one.
  const Utf8Case cases[] = {
      {"plain", "plain"},
      {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC0\xAF", r + r},                    // overlong "/"
      {"\xED\xA0\x80", r + r + r},            // surrogate
      {"\xE2\x82", r + r},                    // truncated
      {"\xF4\x90\x80\x80", r + r + r + r},    // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::utf8_lossy(c.input), c.expected);
    // Valid input must come back unchanged, so comparing input with expected text also yields the
    // expected validity.
    EXPECT_EQ(util::is_utf8(c.input), c.input == c.expected) << c.input;
  }
}

TEST(Utf8Fault, DescribesTheFirstFaultLikeTheDecoder) {
  // The byte count covers the part that could still start a character: after E0 A0 an "A" cannot
  // follow, giving 2, while ED rules out A0 at once, giving 1. Input that ends mid-character is
  // reported as incomplete instead.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"plain \xC3\xBC", std::nullopt},
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xE0\xA0" "A", "invalid utf-8 sequence of 2 bytes from index 2"},
      {"\xF0\x9F\x98" "x", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // surrogate
      {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
      {"\xF0", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(util::utf8_fault(input), expected) << input;
}

}  // namespace
