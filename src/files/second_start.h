#pragma once

#include <string>
#include <vector>

#include "shell/application.h"

namespace files {

// A later start of the program handed over its command line (program path first) and working folder: its first
// ".nudo" file is opened here, or else window "main" comes to the front.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace files
