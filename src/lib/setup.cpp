#include "lib/setup.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "files/autosave_file.h"
#include "files/file_name.h"
#include "files/opened_file.h"
#include "shell/base_dirs.h"
#include "update/auto_update.h"
#include "util/detached_task.h"

namespace host {
namespace {

constexpr int kSpawnFailure = 101;

// A path the system cannot tell counts as no store installation.
bool runs_from_store() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return !error && update::is_store_installation(executable.string());
}

}  // namespace

shell::Status setup_app(const shell::AppHandle& app) {
  // Before the page can start a write: a side file left now belongs to a run that ended during its write.
  if (const auto folder = shell::base_directory(*app->config, "AppData")) files::remove_side_files(*folder);
  if (runs_from_store()) {
    update::note_update_not_started();
  } else if (const auto error = util::spawn_detached([app] { update::startup_update_thread(app); })) {
    std::cerr << "failed to spawn thread: " << *error << '\n';
    std::exit(kSpawnFailure);
  }
  if (const auto path = files::first_nudo_argument(app->args)) files::handle_opened_file(app, *path);
  if (app->windows.exists("main")) files::note_main_present(app);
  return std::nullopt;
}

}  // namespace host
