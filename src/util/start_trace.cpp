#include "util/start_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace util {
namespace {

constexpr const char* kTraceVariable = "RAMU_START_TRACE";

int trace_fd() {
  static const int fd = [] {
    const char* path = std::getenv(kTraceVariable);
    return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }();
  return fd;
}

}  // namespace

void start_trace(std::string_view stage) {
  const int fd = trace_fd();
  if (fd < 0) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double ms = std::chrono::duration<double, std::milli>(now).count();
  char stamp[32];
  const int length = std::snprintf(stamp, sizeof stamp, "%.3f ", ms);
  // One write per line: lines of several threads do not interleave in a file opened for appending.
  std::string line(stamp, static_cast<std::size_t>(length));
  line.append(stage).push_back('\n');
  if (::write(fd, line.data(), line.size()) < 0) return;
}

}  // namespace util
