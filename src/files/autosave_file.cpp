#include "files/autosave_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "files/messages.h"
#include "util/fd_io.h"
#include "util/format.h"
#include "util/os_error.h"

namespace files {
namespace {

using shell::failure;
using shell::success;
using util::format;

std::string side_path(const std::string& path) { return path + ".part"; }

// How many of the bytes end with a whole UTF-8 character: a sequence cut off at the end is left for the next
// piece.
std::size_t whole_characters(const std::vector<char>& bytes) {
  std::size_t end = bytes.size();
  std::size_t back = 0;
  while (back < 3 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back == end) return end;
  const auto lead = static_cast<unsigned char>(bytes[end - 1 - back]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > back + 1 ? end - 1 - back : end;
}

}  // namespace

std::string autosave_path(const std::string& folder) { return folder + "/autosave.json"; }

std::string history_path(const std::string& folder, std::uint64_t slot) {
  return folder + "/history/" + std::to_string(slot) + ".json";
}

std::string refused_path(const std::string& folder, std::uint64_t stamp) {
  // Milliseconds as a u64 stay within the years the calendar functions take.
  const auto seconds = static_cast<std::time_t>(stamp / 1000);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char when[48];
  const std::size_t length = std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &local);
  std::snprintf(when + length, sizeof when - length, "-%03u", static_cast<unsigned>(stamp % 1000));
  return folder + "/refused/" + when + ".json";
}

shell::CommandResult autosave_write(const std::string& path, const std::string& text, bool first, bool last) {
  const std::string side = side_path(path);
  if (first) {
    std::error_code ignored;  // a folder that cannot be made shows as the failure to open the file
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  }
  const int flags = O_WRONLY | O_CLOEXEC | (first ? O_CREAT | O_TRUNC : O_APPEND);
  const util::UniqueFd fd(::open(side.c_str(), flags, 0600));
  if (!fd.valid()) {
    return errno == ENOENT && !first ? failure(kAutosaveNoStart)
                                     : failure(format(kAutosaveWrite, side, util::os_error_text(errno)));
  }
  // A side file that cannot be finished goes at once: on a full disk it would keep the space the next try needs.
  const auto give_up = [&side](const std::string& where, const std::string& error) {
    ::unlink(side.c_str());
    return failure(format(kAutosaveWrite, where, error));
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (auto error = util::write_all(fd.get(), bytes, text.size())) return give_up(side, *error);
  if (!last) return success();
  if (::fsync(fd.get()) != 0 || std::rename(side.c_str(), path.c_str()) != 0) {
    return give_up(path, util::os_error_text(errno));
  }
  return success();
}

void remove_side_files(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;  // a folder that is not there holds no side file
  // Only files: whatever else has a side file's name was not left by a write.
  const auto remove_file = [&ignored](const fs::path& side) {
    if (fs::symlink_status(side, ignored).type() == fs::file_type::regular) fs::remove(side, ignored);
  };
  remove_file(side_path(autosave_path(folder)));
  for (const char* below : {"/history", "/refused"}) {
    for (const auto& entry : fs::directory_iterator(folder + below, ignored)) {
      if (entry.path().extension() == ".part") remove_file(entry.path());
    }
  }
}

shell::CommandResult autosave_read(const std::string& path, std::uint64_t offset) {
  const util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno == ENOENT ? success() : failure(format(kAutosaveRead, path, util::os_error_text(errno)));
  std::vector<char> buffer(kAutosavePieceBytes);
  const ssize_t got = ::pread(fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
  if (got < 0) return failure(format(kAutosaveRead, path, util::os_error_text(errno)));
  buffer.resize(static_cast<std::size_t>(got));
  const std::size_t whole = whole_characters(buffer);
  shell::Json piece;
  piece["text"] = std::string(buffer.data(), whole);
  piece["next"] = offset + whole;
  return success(std::move(piece));
}

shell::CommandResult autosave_remove(const std::string& path) {
  for (const std::string& file : {side_path(path), path}) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      return failure(format(kAutosaveRemove, file, util::os_error_text(errno)));
    }
  }
  return success();
}

}  // namespace files
