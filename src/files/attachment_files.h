#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "shell/command_result.h"

// The large attachments of the autosave and its history entries, each in a file of its own in the program's data
// folder: "attachments/<number>.content", named here from the folder and a number only. A stored document names
// the file in its attachment's place; the file is written once, whole (side file, then rename), before any stored
// document names it, and shared by every stored state that holds the same content.
namespace files {

std::string attachment_path(const std::string& folder, std::uint64_t number);

// Writes the bytes as the attachment file of that number, replacing it only once they are all on disk.
shell::CommandResult attachment_write(const std::string& folder, std::uint64_t number, const std::string& bytes);

// The file's bytes, or null when there is no such file.
shell::CommandResult attachment_read(const std::string& folder, std::uint64_t number);

// Removes every attachment file whose number is not kept, and side files a write left.
shell::CommandResult attachments_keep(const std::string& folder, const std::set<std::uint64_t>& kept);

}  // namespace files
