#pragma once

#include <cstdint>
#include <string>

#include "shell/application.h"

namespace mcp {

// The MCP endpoint's state, behind one mutex. The endpoint itself (server, its thread, waiting replies) joins it
// with the endpoint's commands.
struct McpRuntime {
  std::string token;
  std::uint16_t port = 0;
  std::uint64_t next_id = 1;  // request ids count on over the whole run
};

// Stops a running endpoint and forgets its token and port; harmless when none runs.
void stop_mcp_server(const shell::AppHandle& app);

}  // namespace mcp
