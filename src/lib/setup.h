#pragma once

#include "shell/application.h"

namespace host {

// Once the configured windows exist: starts the update thread (not from a store installation), opens a ".nudo"
// file named on the command line and notes window "main".
shell::Status setup_app(const shell::AppHandle& app);

}  // namespace host
