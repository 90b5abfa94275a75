/*
 * Checks base64 encoding and lenient decoding through fixed tables and a round trip. The whole
 * decode, the size computed from the text and the decode in pieces must agree on every table row.
 * The round trip then feeds the encoder's output back, with and without line breaks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base64.h"

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string encoded(const std::string& bytes) {
  return pipeline::base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(PipelineBase64, EncodesAsTheStandardsVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(encoded(bytes), expected) << bytes;
  // The explicit length keeps the final zero byte. The 24 bits split into 63, 63, 56 and 0, which
  // are "/", "/", "4" and "A".
  EXPECT_EQ(encoded(std::string("\xff\xfe\x00", 3)), "//4A");
}

struct DecodeCase {
  const char* name;
  std::string text;
  std::string bytes;
};

// Line breaks and other characters outside the alphabet anywhere in a group, the padding early, late or
// missing, and the groups after such a character read as before it.
TEST(PipelineBase64, DecodesLeniently) {
  // In "Zm9vY" the last character carries just six bits, too few for a byte, so it is dropped.
  const DecodeCase cases[] = {
      {"whole groups", "Zm9vYmFy", "foobar"},
      {"padding at the end", "Zm9vYg==", "foob"},
      {"padding left out", "Zm9vYmE", "fooba"},
      {"a line break between groups", "Zm9v\r\nYmFy", "foobar"},
      {"a line break inside a group, groups after it", "Zm9vY\nmFyZm9vYmFy", "foobarfoobar"},
      {"blanks between every character", "Z m 9 v Y m F y", "foobar"},
      {"the first padding ends the data", "Zm8=Zm9v", "fo"},
      {"a lone last character makes no byte", "Zm9vY", "foo"},
      {"nothing", "", ""},
      {"only characters outside the alphabet", "\n\r\t *", ""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(pipeline::base64DecodeLenient(c.text)), c.bytes);
    EXPECT_EQ(pipeline::base64DecodedSize(c.text), c.bytes.size());
    std::string pieces;
    // The pieces arrive in order, so joining them must give the same bytes as the decode in one
    // go.
    pipeline::base64DecodeInPieces(c.text, 2, [&](const std::uint8_t* bytes, std::size_t count) {
      pieces.append(bytes, bytes + count);
      return true;
    });
    EXPECT_EQ(pieces, c.bytes);
  }
}

// Every byte value, at every length of the last group, with and without line breaks every 76 characters.
TEST(PipelineBase64, ReadsBackWhatItWrites) {
  std::string bytes;
  // As 7 is odd, each run of 256 steps takes every byte value once; i / 256 shifts the later runs,
  // so they do not repeat the first.
  for (int i = 0; i < 3 * 256 + 2; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xff));
  // The lengths 767 to 770 leave 2, 0, 1 and 2 bytes in the last group, which covers both kinds of
  // padding and none.
  for (std::size_t length = bytes.size() - 3; length <= bytes.size(); ++length) {
    const std::string whole = bytes.substr(0, length);
    const std::string plain = encoded(whole);
    std::string broken;
    // As 76 is a multiple of 4, these breaks fall between groups; breaks inside a group are
    // covered by the table above.
    for (std::size_t at = 0; at < plain.size(); at += 76) broken += plain.substr(at, 76) + "\r\n";
    for (const std::string& form : {plain, broken}) {
      EXPECT_EQ(text(pipeline::base64DecodeLenient(form)), whole) << length;
      // The size must leave out line breaks and padding alike.
      EXPECT_EQ(pipeline::base64DecodedSize(form), length);
    }
  }
}

}  // namespace
