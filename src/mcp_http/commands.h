#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "mcp_http/runtime.h"

namespace mcp_http {

// A command's JSON value for the page, or its error text.
struct CommandResult {
  nlohmann::ordered_json value;
  std::optional<std::string> error;

  static CommandResult ok(nlohmann::ordered_json value) { return {std::move(value), std::nullopt}; }
  static CommandResult fail(std::string text) { return {nullptr, std::move(text)}; }
};

// Starts the endpoint on 127.0.0.1 (port 0: any free port), stopping a running one first.
// Value: {"port", "token"}. The server thread keeps the runtime alive while it runs.
CommandResult mcp_start(const std::shared_ptr<McpRuntime>& runtime, const PageScriptRunner& page,
                        std::uint16_t port, const std::string& token);

// Value: null.
CommandResult mcp_stop(McpRuntime& runtime);

// Value: {"running", "port", "token"}; the token only while running.
CommandResult mcp_status(McpRuntime& runtime);

// Hands the page's answer to the request waiting under id. Value: null.
CommandResult mcp_rpc_reply(McpRuntime& runtime, std::uint64_t id, const std::string& payload);

// Closes the listener, answers every waiting request with 504 and clears token and port; never waits for
// the server thread. Safe to call at any time, also at exit.
void stop_mcp_server(McpRuntime& runtime);

}  // namespace mcp_http
