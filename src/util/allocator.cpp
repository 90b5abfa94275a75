#include "util/allocator.h"

#include <malloc.h>

namespace util {
namespace {

// Each thread that frees a large block (the answers of the geometry tool run to tens of MB, on threads of their
// own) otherwise keeps it in an arena of its own: over a long session the program grew by hundreds of MB per
// large boolean built. Two arenas keep freed memory where the next run reuses it.
constexpr int kArenas = 2;
// A block of at least this size is a mapping of its own, given back whole when freed. Left to itself the
// allocator raises this bound to the largest block freed so far (a call's body as it grows, a tool's answer),
// and the large blocks after it stay in the arenas: a 200 MB document's open left the program 60 MB larger
// than before it.
constexpr int kOwnMappingBytes = 4 << 20;

}  // namespace

void tune_allocator() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

}  // namespace util
