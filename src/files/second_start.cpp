#include "files/second_start.h"

#include <filesystem>

#include "files/file_name.h"
#include "files/opened_file.h"

namespace files {

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd) {
  if (const auto path = first_nudo_argument(args)) {
    // A relative name means the file beside the later start, not beside this process.
    const std::filesystem::path file(*path);
    handle_opened_file(app, file.is_relative() && !cwd.empty() ? (std::filesystem::path(cwd) / file).string() : *path);
    return;
  }
  app->windows.unminimize("main");
  app->windows.show("main");
  app->windows.focus("main");
}

}  // namespace files
