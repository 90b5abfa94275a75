#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mcp_http {

// What the endpoint reads of a JSON-RPC request body for itself: the method and a text or number id.
struct RpcRequest {
  std::string method;                // empty when the body names none or is no JSON object
  std::optional<nlohmann::json> id;  // nothing for notifications and for ids the endpoint does not echo
  // "method" or "id" when the body's object names it more than once. The page's parser keeps the last of such
  // members, this reader the first, so such a request is refused rather than judged by one and run as another.
  std::optional<std::string> repeated_key;
};

// Reads the top level of the body only, at any nesting depth or size, without building its value.
RpcRequest read_rpc_request(const std::string& body);

// The JSON-RPC error response (-32600) to a request that names its method or id twice; its id where that is
// named once, else null.
std::string repeated_key_error(const RpcRequest& request);

// The endpoint's own answer where it needs no page: a ping, and the notifications that need no answer (an
// empty text, answered without a body). Nothing for every other request.
std::optional<std::string> own_answer(const RpcRequest& request);

// Requests that change nothing and take the page no time; they do not wait behind the queue of others.
bool is_cheap(const RpcRequest& request);

// A JSON-RPC error response to a request with an id; the empty text when the request has none.
std::string rpc_error(const RpcRequest& request, const std::string& message);

}  // namespace mcp_http
