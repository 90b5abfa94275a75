/*
 * Pins down how the pipeline::read functions turn loosely typed JSON into numbers, flags, texts
 * and lists, and when they fall back to the caller's default. Each table pairs a value with its
 * result, and a failure prints the value as JSON.
 */
#include "readers.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

using pipeline::read::json;

struct NumberCase {
  json value;
  double expected;  // with the default 7
};

TEST(Readers, ReadNumbersLeniently) {
  // A text counts up to where its number ends: "-2e2x" gives -200, "3e" gives 3 and "0x1A" stops
  // at the x with 0. One leading = is skipped but not two, and 1e999, too large for a double,
  // gives the default.
  const NumberCase cases[] = {
      {nullptr, 7}, {2.5, 2.5}, {-3, -3}, {true, 1}, {false, 0}, {"12.5mm", 12.5}, {"=5", 5}, {" 4", 4},
      {"+.5", 0.5}, {"-2e2x", -200}, {"3e", 3}, {"abc", 7}, {"==5", 7}, {"inf", 7}, {"nan", 7}, {"-infinity", 7},
      {"0x1A", 0}, {"1e999", 7}, {".", 7}, {json::object(), 7}, {json::array({1}), 7},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(pipeline::read::number(c.value, 7), c.expected) << c.value.dump();
}

TEST(Readers, ReadIntegersFlagsTextsAndVidLists) {
  // Fractions are cut toward zero, so -6.9 gives -6, and 1e20 is held at the largest int.
  const std::pair<json, int> integers[] = {
      {6.9, 6}, {-6.9, -6}, {"12abc", 12}, {" -3", -3}, {"x", 5}, {nullptr, 5}, {true, 5}, {1e20, std::numeric_limits<int>::max()},
  };
  for (const auto& [value, expected] : integers) EXPECT_EQ(pipeline::read::integer(value, 5), expected) << value.dump();

  const std::pair<json, bool> flags[] = {
      {nullptr, true}, {false, false}, {0, false}, {2, true}, {"true", true}, {"1", true}, {"yes", false}, {json::array(), true},
  };
  for (const auto& [value, expected] : flags) EXPECT_EQ(pipeline::read::flag(value, true), expected) << value.dump();

  const json o = {{"name", "a"}, {"n", 3}, {"list", {"v1", 2, "v2", nullptr}}};
  EXPECT_EQ(pipeline::read::text(o, "name", "d"), "a");
  EXPECT_EQ(pipeline::read::text(o, "n", "d"), "d");
  EXPECT_EQ(pipeline::read::vidList(o, "list"), (std::vector<std::string>{"v1", "v2"}));
  EXPECT_TRUE(pipeline::read::vidList(o, "name").empty());
  // n is 3, and the last argument lifts it to 5.
  EXPECT_EQ(pipeline::read::number(o, "n", 0, 5), 5);
}

TEST(Readers, ReadDimensionsFromSizeOrItsMember) {
  const std::pair<json, double> cases[] = {
      {json{{"diameter", 4}}, 4}, {json{{"diameter", -1}}, 0.0001}, {json{{"height", 4}}, 10}, {25, 25},
      {-2, 0.0001}, {nullptr, 10}, {"=6", 6},
  };
  for (const auto& [size, expected] : cases) EXPECT_EQ(pipeline::read::dimension(size, "diameter", 10), expected) << size.dump();
}

}  // namespace
