#include "mcp_http/server_loop.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <mutex>
#include <optional>
#include <utility>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "mcp_http/connection_threads.h"
#include "mcp_http/endpoint_server.h"
#include "mcp_http/messages.h"
#include "mcp_http/page_turns.h"
#include "mcp_http/request_headers.h"
#include "mcp_http/rpc_request.h"
#include "util/utf8.h"

namespace mcp_http {
namespace {

constexpr const char* kPathPrefix = "/mcp/";
constexpr std::size_t kConnectionSlots = 64;
// Threads beyond the slots only answer "busy" or end a cut connection, each within moments.
constexpr std::size_t kMaxConnectionThreads = kConnectionSlots + 16;
// A connection still waiting for its client after this long gives its slot to a new client when none is free.
constexpr std::chrono::milliseconds kSlowClientPatience{1000};
// The library's own limit between two requests of a connection; each connection carries one request.
constexpr time_t kKeepAliveSeconds = 2;

// SO_REUSEADDR lets a restart bind the port at once while closed connections linger. The library's default,
// SO_REUSEPORT, would also let another program of the same user bind the port and receive our requests. The
// programs the host starts must not hold the listener: one that outlived the program kept its port from the next
// run.
void loopback_socket_options(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  close_on_exec(sock);
}

std::string current_token(McpRuntime& runtime) {
  PoisonGuard guard(runtime.lock);
  return guard.poisoned() ? std::string() : runtime.token;
}

bool is_endpoint(const std::string& token, const httplib::Request& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  return !token.empty() && constant_time_equals(path, kPathPrefix + token);
}

// Answers a request for any other path with 404 and one from elsewhere with the status its headers earn; true
// when it answered.
bool turned_away(McpRuntime& runtime, const httplib::Request& request, httplib::Response& response) {
  if (!is_endpoint(current_token(runtime), request)) {
    response.status = 404;
    return true;
  }
  if (const auto refused = refused_for_headers(request)) {
    response.status = *refused;
    return true;
  }
  return false;
}

// Gives the request its id and parks the sender under it. With a broken pending lock the sender stays in
// `kept`, so the page's reply cannot reach it and the request ends by time-out. Nothing when the runtime
// lock is broken.
std::optional<std::uint64_t> register_request(McpRuntime& runtime, ReplySender sender,
                                              std::optional<ReplySender>& kept) {
  PoisonGuard guard(runtime.lock);
  if (guard.poisoned()) return std::nullopt;
  const std::uint64_t id = runtime.next_id.fetch_add(1);
  PoisonGuard pending(runtime.pending_replies.lock);
  if (pending.poisoned()) {
    kept.emplace(std::move(sender));
  } else {
    runtime.pending_replies.senders.insert_or_assign(id, std::move(sender));
  }
  return id;
}

void unregister_request(McpRuntime& runtime, std::uint64_t id) {
  PoisonGuard guard(runtime.lock);
  if (guard.poisoned()) return;
  PoisonGuard pending(runtime.pending_replies.lock);
  if (!pending.poisoned()) runtime.pending_replies.senders.erase(id);
}

// A failure of a request with an id also carries a JSON-RPC error, so that a client learns what happened.
void fail(httplib::Response& response, int status, const RpcRequest& rpc, const std::string& message) {
  response.status = status;
  const std::string error = rpc_error(rpc, message);
  if (!error.empty()) response.set_content(error, "application/json");
}

void answer(httplib::Response& response, const std::string& text) {
  if (text.empty()) {
    response.status = 202;
  } else {
    response.status = 200;
    response.set_content(text, "application/json");
  }
}

void serve(McpRuntime& runtime, const PageScriptRunner& page, const httplib::Request& request,
           httplib::Response& response, const httplib::ContentReader& read_body) {
  if (turned_away(runtime, request, response)) return;
  // A body announced too long is refused by the library with 413 before it reaches the receiver.
  std::string body;
  bool too_long = false;
  const bool read = read_body([&](const char* data, std::size_t length) {
    too_long = body.size() + length > kMaxBodyBytes;
    if (!too_long) body.append(data, length);
    return !too_long;
  });
  if (!read) {
    response.status = too_long || response.status == 413 ? 413 : 400;
    return;
  }
  if (util::utf8_lossy(body) != body) {
    response.status = 400;
    return;
  }
  const RpcRequest rpc = read_rpc_request(body);
  if (rpc.repeated_key) {
    response.status = 400;
    return response.set_content(repeated_key_error(rpc), "application/json");
  }
  if (const auto own = own_answer(rpc)) return answer(response, *own);
  // Requests are read side by side, but the page takes those that may change the document one at a time; one
  // that waited for its turn while the endpoint was stopped is no longer accepted.
  std::optional<PageTurns::Turn> turn;
  if (!is_cheap(rpc)) {
    turn.emplace(runtime.page_turns, runtime.reply_timeout);
    if (!*turn) {
      response.set_header("Retry-After", "1");
      return fail(response, 503, rpc, kEndpointBusy);
    }
  }
  if (!is_endpoint(current_token(runtime), request)) {
    response.status = 404;
    return;
  }
  auto [sender, receiver] = make_reply_channel();
  std::optional<ReplySender> kept;
  const auto id = register_request(runtime, std::move(sender), kept);
  if (!id) return fail(response, 503, rpc, kPageUnreachable);
  if (turn) turn->handed_over(*id);
  if (!page || !page(page_script(*id, body, runtime.reply_timeout))) {
    unregister_request(runtime, *id);
    return fail(response, 503, rpc, kPageUnreachable);
  }
  const auto reply = receiver.wait_for(runtime.reply_timeout);
  if (!reply) {
    // The page still works on it: the next request waits for the page instead of for this one's answer.
    if (turn) turn->keep_for_late_answer(runtime.late_answer_wait);
    return fail(response, 504, rpc, kPageSilent);
  }
  answer(response, *reply);
}

// The endpoint offers no event stream, so other methods on its path are not allowed there (a client of the
// Streamable HTTP transport asks with GET and takes 405 for "no stream"); elsewhere there is nothing to find.
void refuse_method(McpRuntime& runtime, const httplib::Request& request, httplib::Response& response) {
  if (turned_away(runtime, request, response)) return;
  response.status = 405;
  response.set_header("Allow", "POST");
}

}  // namespace

std::string page_script(std::uint64_t id, const std::string& body, std::chrono::milliseconds time_limit) {
  return "window.__nudoMcp&&window.__nudoMcp._onMsg(" + std::to_string(id) + "," + nlohmann::json(body).dump() + "," +
         std::to_string(time_limit.count()) + ");0";
}

bool constant_time_equals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::shared_ptr<EndpointServer> make_server() {
  auto server = std::make_shared<EndpointServer>(kConnectionSlots, kSlowClientPatience);
  server->new_task_queue = [] { return new ConnectionThreads(kMaxConnectionThreads); };
  server->set_keep_alive_max_count(1);
  server->set_keep_alive_timeout(kKeepAliveSeconds);
  server->set_payload_max_length(kMaxBodyBytes);
  server->set_socket_options(loopback_socket_options);
  return server;
}

void mcp_http_server_loop(std::shared_ptr<McpRuntime> runtime, PageScriptRunner page,
                          std::shared_ptr<httplib::Server> server) {
  McpRuntime& state = *runtime;
  server->Post(".*", [&state, &page](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& read_body) {
    serve(state, page, request, response, read_body);
  });
  const auto not_allowed = [&state](const httplib::Request& request, httplib::Response& response) {
    refuse_method(state, request, response);
  };
  // The bodies of these requests are never read.
  const auto not_allowed_unread = [&state](const httplib::Request& request, httplib::Response& response,
                                           const httplib::ContentReader&) { refuse_method(state, request, response); };
  server->Get(".*", not_allowed);  // HEAD as well
  server->Options(".*", not_allowed);
  server->Put(".*", not_allowed_unread);
  server->Patch(".*", not_allowed_unread);
  server->Delete(".*", not_allowed_unread);
  server->listen_after_bind();
}

}  // namespace mcp_http
