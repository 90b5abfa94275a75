/*
 * Checks that Base64 decoding accepts a single spelling for given bytes and that encoding produces
 * that spelling. The decode helper folds both possible results into one string, so one table can
 * compare decoded bytes and refusal texts alike.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
  std::string input;
  std::string expected;  // the decoded bytes, or the refusal after "!"
};

std::string decode(const std::string& text) {
  const auto result = util::base64_decode(text);
  if (const auto* reason = std::get_if<std::string>(&result)) return "!" + *reason;
  const auto& bytes = std::get<std::vector<unsigned char>>(result);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, DecodesOnlyTheCanonicalForm) {
  // aGl= is refused because l has the value 37 (100101) and its two low bits belong to no byte; k,
  // 36, leaves them zero. aB== fails likewise over four spare bits.
  const DecodeCase cases[] = {
      {"", ""},
      {"aGk=", "hi"},
      {"aGkh", "hi!"},
      {"aA==", "h"},
      {"+/+/", "\xfb\xff\xbf"},
      {"aGk", "!Invalid padding"},
      {"aA", "!Invalid padding"},
      {"aGkh====", "!Invalid padding"},
      {"aGk==", "!Invalid padding"},
      {"====", "!Invalid padding"},
      {"aGkhY", "!Invalid input length: 5"},
      {"aGkhY===", "!Invalid input length: 8"},
      {"aG\nk=", "!Invalid symbol 10, offset 2."},
      {"aG k=", "!Invalid symbol 32, offset 2."},
      {"a-k=", "!Invalid symbol 45, offset 1."},
      {"a_k=", "!Invalid symbol 95, offset 1."},
      {"a=k=", "!Invalid symbol 61, offset 1."},
      {"aGl=", "!Invalid last symbol 108, offset 2."},
      {"aB==", "!Invalid last symbol 66, offset 1."},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode(c.input), c.expected) << c.input;
}

TEST(Base64, EncodesWithPaddingAndRoundTripsEveryByte) {
  const unsigned char two[] = {'h', 'i'};
  EXPECT_EQ(util::base64_encode(two, 2), "aGk=");
  EXPECT_EQ(util::base64_encode(two, 1), "aA==");
  EXPECT_EQ(util::base64_encode(two, 0), "");
  std::vector<unsigned char> all;
  // The array is encoded at 256, 513 and 770 bytes, since a 7 is added after each round. Modulo 3
  // these leave 1, 0 and 2, which covers both paddings and none.
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
    const auto back = util::base64_decode(util::base64_encode(all.data(), all.size()));
    EXPECT_EQ(std::get<std::vector<unsigned char>>(back), all);
    all.push_back(7);
  }
}

}  // namespace
