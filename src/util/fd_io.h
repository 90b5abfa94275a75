#pragma once

#include <cstddef>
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

// The whole content of a file, or the errno of what failed.
std::variant<std::string, int> read_whole_file(const std::string& path);

// Writes every byte, repeating short and interrupted writes. Returns the error text, or nothing.
std::optional<std::string> write_all(int fd, const unsigned char* data, std::size_t size);

}  // namespace util
