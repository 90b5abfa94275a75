#pragma once

#include <vector>

#include "shell/builder.h"

namespace shell {

// The shell's own command groups: app, event, path, resources and window.
std::vector<Plugin> core_command_groups();

}  // namespace shell
