/*
 * Maps the name or number of a base directory to a path under the user's folders as GLib reports
 * them, without creating the folder or checking that it exists.
 */
#include "shell/base_dirs.h"

#include <glib.h>

namespace shell {

std::optional<std::string> base_directory(const bundle::AppConfig& config, const std::string& name) {
  if (name == "Download") {
    const char* download = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // GLib answers null when no download folder is configured for the user.
    return download ? std::string(download) : std::string(g_get_home_dir()) + "/Downloads";
  }
  if (name == "AppCache") return std::string(g_get_user_cache_dir()) + "/" + config.identifier;
  if (name == "AppData") return std::string(g_get_user_data_dir()) + "/" + config.identifier;
  return std::nullopt;
}

std::optional<std::string> base_directory(const bundle::AppConfig& config, long long code) {
  if (code == 8) return base_directory(config, std::string("Download"));
  if (code == 16) return base_directory(config, std::string("AppCache"));
  return std::nullopt;
}

}  // namespace shell
