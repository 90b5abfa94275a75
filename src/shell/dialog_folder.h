#pragma once

#include <string>

#include "bundle/app_context.h"

namespace shell {

// The folder the file dialogs start in: the one the last answered dialog chose from, also in an earlier run
// (kept in the program's data folder), or the user's home folder while none was chosen or it is gone.
std::string dialog_start_folder(const bundle::AppConfig& config);

// Notes the folder an answered dialog chose from: the chosen file's folder, or the chosen folder itself.
void remember_dialog_folder(const bundle::AppConfig& config, const std::string& folder);

}  // namespace shell
