#pragma once

#include <cstdint>
#include <string>

#include "shell/command_result.h"

// Byte-exact file access in pieces, with bytes as Base64 text. Every call opens, uses and closes its file.
namespace files {

// At most 1 MiB per call; "" at or after the end of the file.
shell::CommandResult read_file_chunk_b64(const std::string& path, std::uint64_t offset, std::uint64_t len);

// Writes the decoded chunk at offset; answers the next offset. A chunk at offset 0 starts the file afresh and
// replaces it whole or not at all; a file that this call created is removed again when its chunk fails.
shell::CommandResult write_chunk_b64(const std::string& path, std::uint64_t offset, const std::string& data_b64);

// Deletes the file; a file that is not there counts as deleted.
shell::CommandResult remove_temp_file(const std::string& path);

}  // namespace files
