/*
 * Serves a page's file access one piece at a time: each call opens the path, seeks, moves at most
 * one chunk and closes through UniqueFd. No state is kept between calls, so the caller carries the
 * offset, taking the next one from the answer of write_chunk_b64 or adding up the bytes it has
 * decoded. A written file has to begin with the chunk at offset 0, because that one replaces an
 * earlier file while later chunks write into what is there.
 */
#include "files/chunk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <variant>
#include <vector>

#include "files/messages.h"
#include "util/base64.h"
#include "util/fd_io.h"
#include "util/file_replace.h"
#include "util/format.h"
#include "util/os_error.h"

namespace files {
namespace {

using shell::failure;
using shell::success;
using util::format;

// Upper bound for one read whatever len asks for: a len of 5000000 still gives at most 1048576
// bytes.
constexpr std::uint64_t kReadCap = 1048576;

// Offsets are signed to the system: one of 2^63 or more fails as a seek.
bool seek(int fd, std::uint64_t offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0; }

}  // namespace

shell::CommandResult read_file_chunk_b64(const std::string& path, std::uint64_t offset, std::uint64_t len) {
  const util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return failure(format(kChunkUnreadable, path, util::os_error_text(errno)));
  struct stat info {};
  // A folder opens for reading here, but is no file to read from.
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return failure(format(kChunkUnreadable, path, util::os_error_text(EISDIR)));
  }
  if (!seek(fd.get(), offset)) return failure(format(kChunkSeek, std::to_string(offset), util::os_error_text(errno)));
  const std::size_t wanted = static_cast<std::size_t>(std::min(len, kReadCap));
  // A len of 0 is answered only here, so an unreadable path or a bad offset still fails first.
  if (wanted == 0) return success("");
  std::vector<unsigned char> buffer(wanted);
  ssize_t got = ::read(fd.get(), buffer.data(), wanted);
  // EPIPE counts as the end of the data and gives "" instead of a failure.
  if (got < 0 && errno == EPIPE) got = 0;
  if (got < 0) return failure(format(kChunkRead, std::to_string(offset), util::os_error_text(errno)));
  // One read may return fewer bytes than wanted, so the caller must advance by the decoded length,
  // not by len.
  return success(util::base64_encode(buffer.data(), static_cast<std::size_t>(got)));
}

shell::CommandResult write_chunk_b64(const std::string& path, std::uint64_t offset, const std::string& data_b64) {
  // Decoding comes before any open, so bad Base64 or an empty chunk leaves the file as it was.
  auto decoded = util::base64_decode(data_b64);
  if (const auto* reason = std::get_if<std::string>(&decoded)) return failure(format(kChunkBase64, *reason));
  const std::vector<unsigned char>& chunk = std::get<std::vector<unsigned char>>(decoded);
  if (chunk.empty()) return failure(kChunkEmpty);
  const std::string at = std::to_string(offset);
  // The first chunk starts the file afresh: it replaces an earlier file whole or not at all.
  if (offset == 0) {
    if (auto failed = util::replace_file(path, chunk.data(), chunk.size())) {
      return failure(failed->at_create ? format(kChunkCreate, path, failed->reason)
                                       : format(kChunkWrite, at, failed->reason));
    }
    return success(chunk.size());
  }
  // A file this call made is removed again when the chunk cannot be put at its offset.
  bool created = true;
  // O_EXCL tells a file made here from one already there, and only the former may be unlinked on
  // failure. The second open has no O_TRUNC, which would wipe the earlier chunks.
  util::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid() && errno == EEXIST) {
    created = false;
    fd = util::UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  }
  if (!fd.valid()) return failure(format(kChunkCreate, path, util::os_error_text(errno)));
  const auto fail = [&](const char* message, std::string reason) {
    if (created) ::unlink(path.c_str());
    return failure(format(message, at, reason));
  };
  if (!seek(fd.get(), offset)) return fail(kChunkSeek, util::os_error_text(errno));
  if (auto error = util::write_all(fd.get(), chunk.data(), chunk.size())) return fail(kChunkWrite, *error);
  // A chunk of 500 bytes at offset 1048576 answers 1049076.
  return success(offset + chunk.size());
}

shell::CommandResult remove_temp_file(const std::string& path) {
  // ENOTDIR means that part of the path is not a folder, so no such file can exist.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return success();
  return failure(format(kChunkRemove, path, util::os_error_text(errno)));
}

}  // namespace files
