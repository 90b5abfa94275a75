/*
 * Process entry: tunes the allocator first, then hands over to host::run.
 */
#include "lib/run.h"
#include "util/allocator.h"
#include "util/start_trace.h"

int main(int argc, char** argv) {
  util::tune_allocator();
  util::start_trace("main");
  return host::run(argc, argv);
}
