#include "mcp_http/commands.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <httplib.h>

#include "mcp_http/messages.h"
#include "mcp_http/server_loop.h"

namespace mcp_http {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// The library's stop only closes a listener whose accept loop has begun, so wait for that before the
// server can be stopped; the thread may also have ended already when its listener failed at once.
void wait_until_listening(const httplib::Server& server, const std::atomic<bool>& ended) {
  while (!server.is_running() && !ended) std::this_thread::yield();
}

}  // namespace

CommandResult mcp_start(const std::shared_ptr<McpRuntime>& runtime, const PageScriptRunner& page,
                        std::uint16_t port, const std::string& token) {
  stop_mcp_server(*runtime);
  if (token.empty()) return CommandResult::fail(kTokenMissing);
  auto server = make_server();
  {
    // Checked before binding: a server that never listens would keep its socket open.
    PoisonGuard guard(runtime->lock);
    if (guard.poisoned()) return CommandResult::fail(kStateLock);
    errno = 0;
    if (port == 0) {
      // Bound once and kept: a port probed and let go of could be taken by another program before the bind.
      const int given = server->bind_to_any_port(kLoopback);
      if (given <= 0) return CommandResult::fail(kNoFreePort);
      port = static_cast<std::uint16_t>(given);
    } else if (!server->bind_to_port(kLoopback, port)) {
      const int error = errno;
      return CommandResult::fail(port_not_bindable(port, error != 0 ? std::strerror(error) : "unbekannter Fehler"));
    }
    server->widen_backlog();
    runtime->token = token;
    runtime->port = port;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread([runtime, page, server, ended] {
    mcp_http_server_loop(runtime, page, server);
    *ended = true;
  }).detach();
  wait_until_listening(*server, *ended);
  {
    PoisonGuard guard(runtime->lock);
    if (guard.poisoned()) return CommandResult::fail(kStateLock);
    runtime->server = server;
  }
  return CommandResult::ok({{"port", port}, {"token", token}});
}

void stop_mcp_server(McpRuntime& runtime) {
  PoisonGuard guard(runtime.lock);
  if (guard.poisoned()) return;
  if (auto server = std::exchange(runtime.server, nullptr)) server->stop();
  {
    PoisonGuard pending(runtime.pending_replies.lock);
    if (!pending.poisoned()) runtime.pending_replies.senders.clear();
  }
  runtime.page_turns.forget_answers();
  runtime.token.clear();
  runtime.port = 0;
}

CommandResult mcp_stop(McpRuntime& runtime) {
  stop_mcp_server(runtime);
  return CommandResult::ok(nullptr);
}

CommandResult mcp_status(McpRuntime& runtime) {
  PoisonGuard guard(runtime.lock);
  const bool running = !guard.poisoned() && runtime.server != nullptr;
  const std::uint16_t port = guard.poisoned() ? 0 : runtime.port;
  return CommandResult::ok({{"running", running}, {"port", port}, {"token", running ? runtime.token : ""}});
}

CommandResult mcp_rpc_reply(McpRuntime& runtime, std::uint64_t id, const std::string& payload) {
  PoisonGuard guard(runtime.lock);
  if (guard.poisoned()) return CommandResult::fail(kStateLock);
  // The page is free again, whether or not its answer is still awaited.
  runtime.page_turns.answered(id);
  std::optional<ReplySender> sender;
  {
    PoisonGuard pending(runtime.pending_replies.lock);
    if (pending.poisoned()) return CommandResult::fail(kPendingLock);
    const auto entry = runtime.pending_replies.senders.find(id);
    if (entry != runtime.pending_replies.senders.end()) {
      sender.emplace(std::move(entry->second));
      runtime.pending_replies.senders.erase(entry);
    }
  }
  if (!sender) return CommandResult::fail(kUnknownId);
  if (!sender->send(payload)) return CommandResult::fail(kResponderGone);
  return CommandResult::ok(nullptr);
}

}  // namespace mcp_http
