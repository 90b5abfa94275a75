#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "answer_json.h"

namespace {

using nlohmann::json;

const std::string kLong(70000, 'Q');

std::string written(const json& value) {
  std::ostringstream out;
  pipeline::writeAnswer(out, value);
  return out.str();
}

// Long strings that need no escape, and long ones that do (a quote, a backslash, a control character, other
// bytes), as values, keys and array items, beside every other kind of value.
TEST(AnswerJson, WritesWhatDumpWrites) {
  const struct {
    const char* name;
    json value;
  } cases[] = {
      {"a mesh reply", {{"numTri", 2}, {"numProp", 3}, {"vp", kLong}, {"tv", kLong + "+/="}, {"flipWinding", false}}},
      {"an empty reply", {{"empty", true}}},
      {"short strings and numbers", {{"a", "x\"y"}, {"b", 1.5}, {"c", -3}, {"d", nullptr}, {"e", json::array()}, {"f", json::object()}}},
      {"a long string with a quote", {{"a", kLong + "\""}}},
      {"a long string with a backslash", {{"a", kLong + "\\"}}},
      {"a long string with a line break", {{"a", kLong + "\n"}}},
      {"a long string with other bytes", {{"a", kLong + "\xc3\xa9"}}},
      {"a long string with the delete character", {{"a", kLong + "\x7f"}}},
      {"a long key", {{kLong, kLong}}},
      {"long strings in nested arrays", {{"rings", {{kLong, 1}, {2, {kLong}}}}}},
      {"a long string alone", kLong},
      {"a number alone", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.value), c.value.dump()) << c.name;
}

}  // namespace
