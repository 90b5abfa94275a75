#pragma once

#include "shell/application.h"

namespace host {

// The run-event handler: an exit request stops the MCP endpoint and lets the exit go on.
void on_run_event(const shell::AppHandle& app, shell::RunEvent event);

// What a page does before its window goes: the autosave writes what is pending, so that an edit made just before
// the window's close, a SIGTERM or the session's end is there at the next start.
extern const char* const kBeforeClosePage;

}  // namespace host
