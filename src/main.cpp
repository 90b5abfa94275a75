#include <malloc.h>

#include "lib/run.h"
#include "util/start_trace.h"

// Each thread that frees a large block (the answers of the geometry tool run to tens of MB, on threads of their
// own) otherwise keeps it in an arena of its own: over a long session the program grew by hundreds of MB per
// large boolean built. Two arenas keep freed memory where the next run reuses it.
constexpr int kMallocArenas = 2;

int main(int argc, char** argv) {
  mallopt(M_ARENA_MAX, kMallocArenas);
  util::start_trace("main");
  return host::run(argc, argv);
}
