/*
 * Checks version texts in two steps: which ones parse at all, and how the parsed ones are ordered.
 * The ordering test feeds the parser's results straight into the comparison, so it depends on
 * every listed version being well formed.
 */
#include "update/semver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Semver, ParsesOnlyWellFormedVersions) {
  // A leading zero is refused in the core numbers and in a numeric pre-release part, as in
  // 1.0.0-01, but accepted in build data, as in build.007.
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"1.0.0", true},         {"0.0.0", true},        {"1.0.1-beta.2", true},  {"1.0.0+build.007", true},
      {"1.0.0-rc.1+exp", true}, {"1.0.0-x-y-z.--", true}, {"1.0", false},          {"1.0.0.0", false},
      {"01.0.0", false},       {"1.0.0-", false},      {"1.0.0-01", false},     {"1.0.0-a..b", false},
      {"1.0.0+", false},       {"1.0.0-a_b", false},   {"v1.0.0", false},       {" 1.0.0", false},
      {"1.0.x", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(update::parse_version(c.text).has_value(), c.valid) << c.text;
}

TEST(Semver, OrdersNumbersThenPreReleaseThenBuild) {
  // Each version is strictly greater than the one before it.
  const char* ascending[] = {
      "0.9.99",      "1.0.0-0",   "1.0.0-2",     "1.0.0-10",  "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-rc.1", "1.0.0",      "1.0.0+1",   "1.0.0+2",     "1.0.0+a",       "1.0.1-alpha",
      "1.0.1",       "1.0.10",    "1.2.0",       "2.0.0",
  };
  // Comparing neighbours both ways catches an order that holds in one direction only.
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    const auto lower = update::parse_version(ascending[i - 1]);
    const auto higher = update::parse_version(ascending[i]);
    ASSERT_TRUE(lower && higher) << ascending[i];
    EXPECT_LT(update::compare_versions(*lower, *higher), 0) << ascending[i - 1] << " < " << ascending[i];
    EXPECT_GT(update::compare_versions(*higher, *lower), 0) << ascending[i] << " > " << ascending[i - 1];
  }
  // Numeric build parts compare by value, so 007 and 7 are equal.
  const auto a = update::parse_version("1.0.0-rc.1+007");
  EXPECT_EQ(update::compare_versions(*a, *update::parse_version("1.0.0-rc.1+7")), 0);
}

}  // namespace
