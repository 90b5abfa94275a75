#pragma once

#include <cstdint>
#include <string>

#include "shell/command_result.h"

// The autosave's files in the program's data folder, beside the page's stored data: "autosave.json", the
// document too large for the page's local storage, "history/<slot>.json", a history entry too large for it, and
// "refused/<time>.json", a stored state the page refused to open, kept for the user. Their names are made here
// from the folder and a number only. A file is written in pieces into its side
// file (the name and ".part"), which takes its place by rename only once it is whole, so a run that ends
// meanwhile leaves the previous file intact.
namespace files {

// Largest piece that one read answers, in bytes.
inline constexpr std::uint64_t kAutosavePieceBytes = 8u << 20;

std::string autosave_path(const std::string& folder);
std::string history_path(const std::string& folder, std::uint64_t slot);
// Where a stored state the page refused to open is kept: "refused/<local date and time of stamp>-<ms>.json", stamp
// in milliseconds since 1970.
std::string refused_path(const std::string& folder, std::uint64_t stamp);

// Appends text to the side file of path (first: started afresh, its folder made); last: the side file replaces
// the file.
shell::CommandResult autosave_write(const std::string& path, const std::string& text, bool first, bool last);

// The file's text from byte offset on, at most kAutosavePieceBytes and cut at a character's end, as
// {"text", "next"}: "text" is "" at the end; null when there is no such file.
shell::CommandResult autosave_read(const std::string& path, std::uint64_t offset);

// Removes the file and its side file; one that is not there counts as removed.
shell::CommandResult autosave_remove(const std::string& path);

// Removes the side files in folder that a run ended during a write left behind; called at start, before any write.
void remove_side_files(const std::string& folder);

}  // namespace files
