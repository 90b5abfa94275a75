#include "util/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "util/fd_io.h"
#include "util/os_error.h"

namespace util {
namespace {

constexpr int kNameTries = 100;

// The file a path finally names: links resolved, or the path itself when it does not exist yet.
std::string final_target(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// A new file beside target, named after it with a random part, created exclusively.
UniqueFd create_beside(const std::string& target, std::string& temp_path) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    temp_path = folder + "." + name + "." + std::to_string(random() % 1000000000) + ".tmp";
    UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

std::optional<ReplaceFailure> replace_file(const std::string& path, const unsigned char* data, std::size_t size) {
  const std::string target = final_target(path);
  // Only a regular file is replaced: a rename would put a plain file in place of a device or a FIFO.
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return ReplaceFailure{true, S_ISDIR(existing.st_mode) ? os_error_text(EISDIR) : std::string(kNotRegularFile)};
  }
  std::string temp_path;
  const UniqueFd fd = create_beside(target, temp_path);
  if (!fd.valid()) return ReplaceFailure{true, os_error_text(errno)};
  const auto fail = [&temp_path](std::string reason) {
    ::unlink(temp_path.c_str());
    return ReplaceFailure{false, std::move(reason)};
  };
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
    return fail(os_error_text(errno));
  }
  if (auto error = write_all(fd.get(), data, size)) return fail(*error);
  if (::fsync(fd.get()) != 0) return fail(os_error_text(errno));
  if (::rename(temp_path.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
  return std::nullopt;
}

}  // namespace util
