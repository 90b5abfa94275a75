#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mcp_http/endpoint_server.h"
#include "mcp_http/runtime.h"

namespace mcp_http {

// The call of the page's MCP bridge that carries one request: id in decimal, body as a JSON string literal, and
// how long the endpoint waits for the answer, in milliseconds.
std::string page_script(std::uint64_t id, const std::string& body, std::chrono::milliseconds time_limit);

// Equality that takes the same time wherever the texts first differ, so the token cannot be guessed byte by byte.
bool constant_time_equals(const std::string& a, const std::string& b);

// The largest request body; a longer one is answered 413.
inline constexpr std::size_t kMaxBodyBytes = 32u << 20;

// A loopback HTTP server that reads each connection on a thread of its own, within a deadline over its whole
// request, in one of a bounded number of slots, and closes each connection after its response.
std::shared_ptr<EndpointServer> make_server();

// Entry of the server thread: serves MCP requests until the server is stopped or its listener fails.
// The runtime must stay alive while the thread runs; the thread holds it for that reason.
void mcp_http_server_loop(std::shared_ptr<McpRuntime> runtime, PageScriptRunner page,
                          std::shared_ptr<httplib::Server> server);

}  // namespace mcp_http
