#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mcp_http/page_turns.h"
#include "mcp_http/poison_lock.h"
#include "mcp_http/reply_channel.h"

namespace httplib {
class Server;
}

namespace mcp_http {

// Hands script text to the web view of window "main"; false when there is no such window or the text
// cannot be handed over. Called on the server thread: it only queues the script for the user-interface
// thread and never waits for it to run.
using PageScriptRunner = std::function<bool(const std::string& script)>;

// Requests handed to the page and waiting for its mcp_rpc_reply, by request id.
struct PendingReplies {
  PoisonableMutex lock;  // the pending lock; only taken while the runtime lock is held
  std::map<std::uint64_t, ReplySender> senders;
};

// The MCP endpoint's state: one instance for the program's life, shared by the commands and the server
// thread. Its mutex is the runtime lock.
struct McpRuntime {
  PoisonableMutex lock;
  std::string token;        // empty while stopped; the endpoint's path is "/mcp/" + token
  std::uint16_t port = 0;   // 0 while stopped
  std::shared_ptr<httplib::Server> server;  // present exactly while the endpoint runs
  std::atomic<std::uint64_t> next_id{1};    // never reset, not even by a stop
  PendingReplies pending_replies;
  std::chrono::milliseconds reply_timeout{std::chrono::seconds(60)};  // how long a request waits for the page
  // How long after such a wait the page is left to a request it did not answer in time, before the next is handed
  // over all the same.
  std::chrono::milliseconds late_answer_wait{std::chrono::seconds(60)};
  // The page's turns of the requests that may change the document; at most 32 wait, more are refused.
  PageTurns page_turns{32};
};

}  // namespace mcp_http
