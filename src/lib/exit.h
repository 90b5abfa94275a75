#pragma once

#include "shell/application.h"

namespace host {

// The run-event handler: an exit request stops the MCP endpoint and lets the exit go on.
void on_run_event(const shell::AppHandle& app, shell::RunEvent event);

}  // namespace host
