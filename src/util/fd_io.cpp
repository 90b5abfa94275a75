/*
 * Wraps POSIX descriptors so that reads and writes either finish or return a reason as text.
 * Opening checks the type and size on the descriptor itself, and the whole-file read builds on
 * that, while read_at and write_all work on a descriptor the caller keeps open. Interrupted calls
 * are repeated in each of the loops.
 */
#include "util/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "util/message.h"
#include "util/os_error.h"

namespace util {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<OpenedFile, ReadRefusal> open_regular_file(const std::string& path, std::size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return ReadRefusal{os_error_text(errno)};
  struct stat info {};
  // Asking the open descriptor rather than the path means the checks concern the very file that
  // will be read.
  if (::fstat(fd.get(), &info) != 0) return ReadRefusal{os_error_text(errno)};
  // A directory can be opened read-only without an error, so EISDIR has to be supplied here.
  if (S_ISDIR(info.st_mode)) return ReadRefusal{os_error_text(EISDIR)};
  if (!S_ISREG(info.st_mode)) return ReadRefusal{kNotRegularFile};
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return ReadRefusal{fill(kFileTooLarge, {std::to_string(max_bytes)})};
  }
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

std::variant<std::string, ReadRefusal> read_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string content(length, '\0');
  std::size_t filled = 0;
  while (filled < length) {
    // pread leaves the descriptor's own position alone, so calls at different offsets do not
    // disturb each other.
    const ssize_t n = ::pread(fd, content.data() + filled, length - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadRefusal{os_error_text(errno)};
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes that were never filled when the file ended early; an offset past the
  // end gives an empty string.
  content.resize(filled);
  return content;
}

std::variant<std::string, ReadRefusal> read_regular_file(const std::string& path, std::size_t max_bytes) {
  auto opened = open_regular_file(path, max_bytes);
  if (auto* refusal = std::get_if<ReadRefusal>(&opened)) return std::move(*refusal);
  const OpenedFile& file = std::get<OpenedFile>(opened);
  const UniqueFd& fd = file.fd;
  const ReadRefusal too_large{fill(kFileTooLarge, {std::to_string(max_bytes)})};
  std::string content;
  content.reserve(static_cast<std::size_t>(file.size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadRefusal{os_error_text(errno)};
    if (n == 0) return content;
    // The size checked at the open is only a snapshot, so the limit is applied again before each
    // append.
    if (content.size() + static_cast<std::size_t>(n) > max_bytes) return too_large;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    // Zero bytes written would leave size unchanged and repeat the loop forever, so it counts as a
    // failure.
    if (written == 0) return std::string("failed to write whole buffer");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return std::nullopt;
}

}  // namespace util
