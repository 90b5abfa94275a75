#pragma once

#include <cstdint>
#include <string>

#include "shell/command_result.h"

// The autosave of a document too large for the page's local storage: the file "autosave.json" in the program's
// data folder, beside the page's stored data. It is written in pieces into "autosave.json.part", which takes
// its place by rename only once it is whole, so a run that ends meanwhile leaves the previous autosave intact.
namespace files {

// Largest piece that one read answers, in bytes.
inline constexpr std::uint64_t kAutosavePieceBytes = 8u << 20;

// Appends text to the side file (first: started afresh); last: the side file replaces the autosave.
shell::CommandResult autosave_write(const std::string& folder, const std::string& text, bool first, bool last);

// The autosave's text from byte offset on, at most kAutosavePieceBytes and cut at a character's end, as
// {"text", "next"}: "text" is "" at the end; null when there is no autosave.
shell::CommandResult autosave_read(const std::string& folder, std::uint64_t offset);

// Removes the autosave and its side file; one that is not there counts as removed.
shell::CommandResult autosave_remove(const std::string& folder);

}  // namespace files
