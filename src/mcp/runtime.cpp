/*
 * Clears token and port under the state's lock; next_id keeps its value.
 */
#include "mcp/runtime.h"

namespace mcp {

void stop_mcp_server(const shell::AppHandle& app) {
  auto state = app->states.find<McpRuntime>();
  if (!state) return;
  shell::Locked<McpRuntime> runtime(std::move(state));
  runtime->token.clear();
  runtime->port = 0;
}

}  // namespace mcp
