/*
 * Checks that util::fill replaces each {} from left to right, leaves placeholders without an
 * argument standing and ignores surplus arguments.
 */
#include "util/message.h"

#include <gtest/gtest.h>

namespace {

TEST(Fill, PutsTheArgumentsIntoThePlaceholdersInOrder) {
  EXPECT_EQ(util::fill("CLI Timeout: {} nach {} s abgebrochen", {"build", "600"}), "CLI Timeout: build nach 600 s abgebrochen");
  EXPECT_EQ(util::fill("{}{}", {"a", "b"}), "ab");
  EXPECT_EQ(util::fill("kein {} mehr: {}", {"x"}), "kein x mehr: {}");
  EXPECT_EQ(util::fill("nichts", {"x"}), "nichts");
}

}  // namespace
