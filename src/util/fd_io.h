#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace util {

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Largest file that is read whole into memory.
inline constexpr std::size_t kMaxWholeFileBytes = 256u << 20;

inline constexpr const char* kNotRegularFile = "keine reguläre Datei";
inline constexpr const char* kFileTooLarge = "Datei größer als {} Bytes";

// The whole content of a regular file of at most max_bytes, or the reason it cannot be had. The open never
// waits, so a FIFO or a device is refused at once instead of blocking the caller; a file that grows past
// max_bytes while it is read is refused too.
struct ReadRefusal {
  std::string reason;
};
std::variant<std::string, ReadRefusal> read_regular_file(const std::string& path,
                                                         std::size_t max_bytes = kMaxWholeFileBytes);

// A regular file of at most max_bytes opened for reading, with its size at the open, under the same checks.
struct OpenedFile {
  UniqueFd fd;
  std::uint64_t size;
};
std::variant<OpenedFile, ReadRefusal> open_regular_file(const std::string& path,
                                                        std::size_t max_bytes = kMaxWholeFileBytes);

// Up to length bytes from offset on; fewer only where the file ends.
std::variant<std::string, ReadRefusal> read_at(int fd, std::uint64_t offset, std::size_t length);

// Writes every byte, repeating short and interrupted writes. Returns the error text, or nothing.
std::optional<std::string> write_all(int fd, const unsigned char* data, std::size_t size);

}  // namespace util
