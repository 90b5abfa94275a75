#include "cli/large_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace pipeline {

void useLargePages() {
  // The heap's first growth, marked for huge pages: address space, taken as memory only where written.
  constexpr int kReserve = 512 << 20;
  // Arrays up to 1 GiB come from the heap rather than pages of their own, and up to the reserve of freed
  // memory at the heap's end stays for the next ones.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, kReserve);
  mallopt(M_TOP_PAD, kReserve);
  // A block larger than the heap's free end makes it grow by the reserve now, so that the whole of it can be
  // marked for huge pages; freed, the block stays in the heap.
  void* block = std::malloc(4 << 20);
  if (!block) return;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  std::free(block);
  // Beyond the reserve the heap grows as it needs, so that a bound on the address space holds as before.
  mallopt(M_TOP_PAD, 128 << 10);
}

}  // namespace pipeline
