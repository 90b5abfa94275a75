/*
 * Checks that a job runs to its end on a thread with the requested stack size before the call
 * returns, and that a thread which cannot start is reported as an error text.
 */
#include "util/stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>

namespace {

TEST(StackThread, RunsTheJobWithTheRequestedStackAndWaitsForIt) {
  std::size_t stack = 0;
  bool finished = false;
  const auto error = util::run_on_stack_thread(8 * 1024 * 1024, "ctx-generation", [&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    finished = true;
  });
  EXPECT_FALSE(error.has_value());
  EXPECT_TRUE(finished);
  EXPECT_EQ(stack, 8u * 1024 * 1024);
}

TEST(StackThread, ReportsAThreadThatCannotStart) {
  // Half the range of size_t is far beyond what a process can map, so the stack cannot be had.
  const auto error = util::run_on_stack_thread(std::numeric_limits<std::size_t>::max() / 2, "too-big", [] {});
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
}

}  // namespace
