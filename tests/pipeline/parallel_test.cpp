#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "kernel/parallel.h"

namespace {

TEST(Parallel, EveryIndexRunsOnceWhateverTheCount) {
  for (const std::size_t count : {0u, 1u, 2u, 257u}) {
    std::vector<std::atomic<int>> calls(count);
    kernel::forEachIndex(count, [&](std::size_t i) { ++calls[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "index " << i << " of " << count;
  }
}

TEST(Parallel, AFailingJobIsRethrownAfterTheOthersEnded) {
  std::atomic<int> finished{0};
  const auto run = [&] {
    kernel::forEachIndex(64, [&](std::size_t i) {
      if (i == 17) throw std::runtime_error("job 17 failed");
      ++finished;
    });
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(finished, 63);
}

}  // namespace
