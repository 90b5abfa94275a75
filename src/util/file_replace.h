#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace util {

// Why a replacement failed, in the system's words.
struct ReplaceFailure {
  bool at_create;  // the temporary file could not be made; else its bytes could not be written, flushed or moved
  std::string reason;
};

// Makes data the whole content of the file at path without ever leaving it half written: the bytes go to a
// temporary file in the same folder, are flushed, and only then take the target's place by rename. On any
// failure the target is untouched and the temporary file is gone. A link is followed to the file it names; a
// replaced file keeps its permission bits; anything but a regular file is refused. Temporary files that earlier
// writes of the same target left behind (their program was killed) are removed first; those still being
// written stay.
std::optional<ReplaceFailure> replace_file(const std::string& path, const unsigned char* data, std::size_t size);

}  // namespace util
