/*
 * Stores, reads and prunes attachment files that are found by number alone. attachment_path builds
 * the name that writing and reading share, and number_of turns such a name back into its number
 * when attachments_keep walks the folder. The two must agree on the suffix, or pruning would
 * delete files still in use. No state is held in memory; the folder is the only record.
 */
#include "files/attachment_files.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <variant>

#include "files/autosave_file.h"
#include "files/messages.h"
#include "util/fd_io.h"
#include "util/format.h"
#include "util/os_error.h"

namespace files {
namespace {

using shell::failure;
using shell::success;
using util::format;

constexpr const char* kSuffix = ".content";

std::string attachments_folder(const std::string& folder) { return folder + "/attachments"; }

// The number an attachment file is named after; nothing for any other name (a side file among them).
std::optional<std::uint64_t> number_of(const std::string& name) {
  const std::string suffix = kSuffix;
  // A name must be longer than the suffix, so a bare ".content" has no number. "12.content" leaves
  // "12" and gives 12.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::string digits = name.substr(0, name.size() - suffix.size());
  if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(digits);
}

}  // namespace

std::string attachment_path(const std::string& folder, std::uint64_t number) {
  return attachments_folder(folder) + "/" + std::to_string(number) + kSuffix;
}

shell::CommandResult attachment_write(const std::string& folder, std::uint64_t number, const std::string& bytes) {
  return autosave_write(attachment_path(folder, number), bytes, true, true);
}

shell::CommandResult attachment_read(const std::string& folder, std::uint64_t number) {
  const std::string path = attachment_path(folder, number);
  // Only a missing file or folder counts as no attachment. Any other access error falls through to
  // the read, which reports its reason.
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return success();
  auto content = util::read_regular_file(path);
  if (const auto* refusal = std::get_if<util::ReadRefusal>(&content)) return failure(format(kAutosaveRead, path, refusal->reason));
  return shell::success_bytes(std::get<std::string>(std::move(content)));
}

// The set must hold the numbers named by every stored state, history included, since a file left
// out of it is deleted.
shell::CommandResult attachments_keep(const std::string& folder, const std::set<std::uint64_t>& kept) {
  std::error_code error;
  std::filesystem::directory_iterator entries(attachments_folder(folder), error);
  if (error) return success();  // no folder: nothing to remove
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto number = number_of(name);
    // A name without a number is never kept, which is how leftover side files go.
    if (number && kept.count(*number)) continue;
    // A file that has vanished in the meantime is as good as removed. Any other error ends the
    // walk, and files already removed stay removed.
    if (::unlink(entry.path().c_str()) != 0 && errno != ENOENT) {
      return failure(format(kAutosaveRemove, entry.path().string(), util::os_error_text(errno)));
    }
  }
  return success();
}

}  // namespace files
