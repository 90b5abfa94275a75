#include "shell/dialog_folder.h"

#include <glib.h>

#include <filesystem>
#include <optional>
#include <variant>

#include "shell/base_dirs.h"
#include "util/detached_task.h"
#include "util/fd_io.h"
#include "util/file_replace.h"

namespace shell {
namespace {

constexpr std::size_t kMaxFolderBytes = 64 * 1024;

std::string store_path(const bundle::AppConfig& config) {
  return *base_directory(config, std::string("AppData")) + "/dialog-folder";
}

// The remembered folder of this run; read from the data folder at the first dialog. Main thread only.
std::optional<std::string>& remembered(const bundle::AppConfig& config) {
  static std::optional<std::optional<std::string>> folder;
  if (!folder) {
    auto content = util::read_regular_file(store_path(config), kMaxFolderBytes);
    auto* text = std::get_if<std::string>(&content);
    folder.emplace(text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt);
  }
  return *folder;
}

}  // namespace

std::string dialog_start_folder(const bundle::AppConfig& config) {
  const std::optional<std::string>& folder = remembered(config);
  if (folder && g_file_test(folder->c_str(), G_FILE_TEST_IS_DIR)) return *folder;
  return g_get_home_dir();
}

void remember_dialog_folder(const bundle::AppConfig& config, const std::string& folder) {
  std::optional<std::string>& kept = remembered(config);
  if (folder.empty() || kept == folder) return;
  kept = folder;
  // A copy that cannot be written costs only the next run's start folder.
  util::spawn_detached([path = store_path(config), folder] {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    util::replace_file(path, reinterpret_cast<const unsigned char*>(folder.data()), folder.size());
  });
}

}  // namespace shell
