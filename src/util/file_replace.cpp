#include "util/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>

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

struct Beside {
  std::string folder;  // "" or ending in "/"
  std::string name;
};

Beside split(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {std::string(), target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// Our temporary files for target are "." name "." digits ".tmp"; while one is being written its writer holds
// a lock on it.
bool is_temp_name(std::string_view entry, const std::string& name) {
  const std::string_view prefix = ".", suffix = ".tmp";
  if (entry.size() <= prefix.size() + name.size() + 1 + suffix.size()) return false;
  if (entry.substr(0, 1) != prefix || entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.') {
    return false;
  }
  if (entry.substr(entry.size() - suffix.size()) != suffix) return false;
  const std::string_view digits = entry.substr(2 + name.size(), entry.size() - 2 - name.size() - suffix.size());
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool same_file(int fd, const std::string& path) {
  struct stat open_file {}, named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// Removes the temporary files of earlier writes of target that nobody writes any more (their writer was
// killed before it could remove them), so that they do not pile up beside it.
void remove_stale_temps(const Beside& target) {
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(target.folder.empty() ? "." : target.folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_temp_name(entry->d_name, target.name)) continue;
    const std::string path = target.folder + entry->d_name;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (same_file(fd.get(), path)) ::unlink(path.c_str());
  }
}

// A new file beside target, named after it with a random part, created exclusively and locked for as long as
// it is open.
UniqueFd create_beside(const Beside& target, std::string& temp_path) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    temp_path = target.folder + "." + target.name + "." + std::to_string(random() % 1000000000) + ".tmp";
    UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid() && errno == EEXIST) continue;
    if (!fd.valid()) return fd;
    if (::flock(fd.get(), LOCK_EX) != 0) {
      const int error = errno;
      ::unlink(temp_path.c_str());
      errno = error;
      return UniqueFd();
    }
    // Another write's clean-up may have taken the file between its creation and the lock: then try another.
    if (same_file(fd.get(), temp_path)) return fd;
  }
  errno = EEXIST;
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
  const Beside beside = split(target);
  remove_stale_temps(beside);
  std::string temp_path;
  const UniqueFd fd = create_beside(beside, temp_path);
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
