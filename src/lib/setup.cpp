#include "lib/setup.h"

#include "files/file_name.h"
#include "files/opened_file.h"

namespace host {

shell::Status setup_app(const shell::AppHandle& app) {
  if (const auto path = files::first_nudo_argument(app->args)) files::handle_opened_file(app, *path);
  if (app->windows.exists("main")) files::note_main_present(app);
  return std::nullopt;
}

}  // namespace host
