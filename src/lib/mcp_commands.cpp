/*
 * Connects the application shell with the HTTP endpoint. The endpoint's runtime is created here,
 * found again through the application's managed states, and stopped through that same lookup.
 * Scripts for the page cross from the calling thread to the main loop, and the caller waits a
 * bounded time for the outcome.
 */
#include "lib/mcp_commands.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

namespace host {
namespace {

// The main loop answers within a frame; the limit only guards against a loop that no longer turns.
constexpr auto kHandOverLimit = std::chrono::seconds(5);
constexpr const char* kTestReplyTimeoutVariable = "RAMU_TEST_MCP_REPLY_TIMEOUT_MS";

}  // namespace

McpRuntimeHandle make_mcp_runtime() {
  auto runtime = std::make_shared<mcp_http::McpRuntime>();
  if (const char* text = std::getenv(kTestReplyTimeoutVariable)) {
    // Text without a leading number parses as 0 and, like a negative value, leaves the default in
    // place; "250" sets 250 ms.
    const long long milliseconds = std::strtoll(text, nullptr, 10);
    if (milliseconds > 0) runtime->reply_timeout = std::chrono::milliseconds(milliseconds);
  }
  return runtime;
}

McpRuntimeHandle mcp_runtime(const shell::AppHandle& app) {
  const auto state = app->states.find<McpRuntimeHandle>();
  if (!state) return nullptr;
  return *shell::Locked<McpRuntimeHandle>(state);
}

mcp_http::PageScriptRunner main_window_script_runner(const shell::AppHandle& app) {
  // Weak, so that a stored runner does not keep the application alive.
  const std::weak_ptr<shell::Application> weak = app;
  return [weak](const std::string& script) {
    const shell::AppHandle app = weak.lock();
    if (!app || !app->run_on_main) return false;
    // Shared with the task: after a time-out this call is gone, yet the main loop may still set
    // the value.
    const auto handed = std::make_shared<std::promise<bool>>();
    std::future<bool> result = handed->get_future();
    app->run_on_main([app, script, handed] {
      handed->set_value(app->windows.exists("main") && !app->windows.eval("main", script));
    });
    return result.wait_for(kHandOverLimit) == std::future_status::ready && result.get();
  };
}

shell::CommandResult to_command_result(const mcp_http::CommandResult& result) {
  return result.error ? shell::failure(*result.error) : shell::success(result.value);
}

void stop_mcp(const shell::AppHandle& app) {
  if (const McpRuntimeHandle runtime = mcp_runtime(app)) mcp_http::stop_mcp_server(*runtime);
}

}  // namespace host
