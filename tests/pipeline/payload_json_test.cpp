/*
 * Feeds each text to pipeline::parsePayload and to nlohmann::json's own parser and requires the
 * same outcome: both reject the text, or both accept it and give equal values. The parser's answer
 * is the expected one, so the table holds only names and texts, and a new case needs no result
 * written beside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload_json.h"

namespace {

using nlohmann::json;

const std::string kLong(70000, 'Q');
const std::string kLonger(200000, 'w');

struct PayloadCase {
  const char* name;
  std::string text;
};

// Texts with strings below and above the length that is taken out, as values, keys and array items, with
// escapes, other characters, a NUL written out, and texts that are no JSON.
std::vector<PayloadCase> cases() {
  return {
      {"short strings only", R"({"vid":"m","segments":64,"list":["a","b"]})"},
      {"a long attachment", R"({"document":{"attachments":[{"vid":"a","content":")" + kLong + R"("}]},"vid":"m"})"},
      {"long items of an array and blanks", "[ \"" + kLong + "\" , \"" + kLonger + "\"\n,\"x\" ]"},
      {"a long key", R"({")" + kLong + R"(" : 1, "b": ")" + kLong + R"("})"},
      {"a long key before blanks and its colon", "{\"" + kLong + "\"\n\t: \"" + kLong + "\"}"},
      {"a long string with escapes", R"({"a":")" + kLong + R"(\"\\\n\u00e9"})"},
      {"a long string with other bytes", "{\"a\":\"" + kLong + "\xc3\xa9\"}"},
      {"a long string with a raw line break", "{\"a\":\"" + kLong + "\n\"}"},
      {"a written-out NUL beside a long string", R"({"a":")" + kLong + R"(","b":"\u0000x"})"},
      {"quotes escaped before a long string", R"({"a":"say \"hi\"","b":")" + kLong + R"("})"},
      {"a long string as the whole text", "\"" + kLonger + "\""},
      {"an unclosed long string", R"({"a":")" + kLong},
      {"no JSON before a long string", R"({"a" 1, "b":")" + kLong + R"("})"},
      {"no JSON after a long string", R"({"a":")" + kLong + R"(" "b":2})"},
      {"bytes after the value", "\"" + kLong + "\" x"},
  };
}

TEST(PayloadJson, ReadsAsTheParserReadsTheWholeText) {
  for (const PayloadCase& c : cases()) {
    // With exceptions switched off by the third argument, a text that is no JSON gives a discarded
    // value instead of a throw, so broken texts pass through the same loop.
    const json expected = json::parse(c.text, nullptr, false);
    const json read = pipeline::parsePayload(c.text);
    EXPECT_EQ(read.is_discarded(), expected.is_discarded()) << c.name;
    // Values are compared only where the parser accepted the text, as a discarded value need not
    // compare equal to another.
    if (!expected.is_discarded()) {
      EXPECT_EQ(read, expected) << c.name;
    }
  }
}

}  // namespace
