#include "util/allocator.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Held where the compiler cannot prove the blocks unused.
void* volatile held = nullptr;

void* touched(std::size_t bytes) {
  void* block = std::malloc(bytes);
  std::memset(block, 1, bytes);
  held = block;
  return block;
}

std::size_t mapped_bytes() { return mallinfo2().hblkhd; }

TEST(Allocator, LargeBlocksAreGivenBackWhenFreedAfterALargerOne) {
  util::tune_allocator();
  // The allocator's own rule would now take blocks up to 24 MiB from its arenas and keep them there once freed.
  std::free(touched(24 * kMiB));
  for (const std::size_t bytes : {4 * kMiB, 8 * kMiB, 16 * kMiB}) {
    const std::size_t before = mapped_bytes();
    void* block = touched(bytes);
    EXPECT_GE(mapped_bytes(), before + bytes) << bytes / kMiB << " MiB";
    std::free(block);
    EXPECT_EQ(mapped_bytes(), before) << bytes / kMiB << " MiB";
  }
}

}  // namespace
