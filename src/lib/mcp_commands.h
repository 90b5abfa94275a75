#pragma once

#include <memory>

#include "mcp_http/commands.h"
#include "shell/application.h"
#include "shell/command_result.h"

namespace host {

// The endpoint's record is shared with its server thread, so the application manages a pointer to it.
using McpRuntimeHandle = std::shared_ptr<mcp_http::McpRuntime>;

// A new runtime for the application to manage. RAMU_TEST_MCP_REPLY_TIMEOUT_MS (a test hook) sets how long a
// request waits for the page's answer, in milliseconds.
McpRuntimeHandle make_mcp_runtime();

// The managed runtime; null when the application manages none.
McpRuntimeHandle mcp_runtime(const shell::AppHandle& app);

// Hands script text from the server thread to window "main"; false when that window is missing or the
// script cannot be handed over.
mcp_http::PageScriptRunner main_window_script_runner(const shell::AppHandle& app);

shell::CommandResult to_command_result(const mcp_http::CommandResult& result);

// Stops a running endpoint; harmless when none runs.
void stop_mcp(const shell::AppHandle& app);

}  // namespace host
