/*
 * Reads the method and id out of a JSON-RPC body as a stream of parser events, then classifies the
 * request and builds the replies that need no page. The reader counts nesting depth, so only
 * members of the outermost object reach the request; the functions below it work from that result
 * alone.
 */
#include "mcp_http/rpc_request.h"

#include <cstddef>

#include "mcp_http/messages.h"

namespace mcp_http {
namespace {

using json = nlohmann::json;

// Notes "method" and "id" of the outermost object, and whether either is named twice.
class TopLevelReader : public nlohmann::json_sax<json> {
 public:
  explicit TopLevelReader(RpcRequest& request) : request_(request) {}

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t& value) override { return scalar(value); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Depth 1 is the outermost object, so an "id" inside "params" is neither stored nor counted as
    // a repeat.
    if (depth_ != 1) return true;
    key_ = name;
    if (key_ == "method") ++methods_;
    if (key_ == "id") ++ids_;
    // The first repeat found is kept: {"id":1,"id":2} sets this to "id", and the stored id stays
    // 1.
    if ((methods_ > 1 || ids_ > 1) && !request_.repeated_key) request_.repeated_key = key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // An error at the very end still discards what was read, so a truncated ping is not answered
    // as a ping.
    request_ = RpcRequest{};
    return false;
  }

 private:
  bool open(bool object) {
    // Returning false stops the parser before anything has been stored, which leaves the request
    // without method or id.
    if (depth_ == 0 && !object) return false;  // a batch: the page answers it
    if (depth_ == 1) key_.clear();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool scalar(const json& value) {
    if (depth_ != 1) return true;
    if (key_ == "method" && methods_ == 1 && value.is_string()) request_.method = value.get<std::string>();
    // A null, boolean or structured id leaves the field empty, so such a request is treated like
    // one without an id.
    if (key_ == "id" && ids_ == 1 && (value.is_string() || value.is_number())) request_.id = value;
    return true;
  }

  RpcRequest& request_;
  std::size_t depth_ = 0;
  std::string key_;
  int methods_ = 0;
  int ids_ = 0;
};

}  // namespace

RpcRequest read_rpc_request(const std::string& body) {
  RpcRequest request;
  TopLevelReader reader(request);
  json::sax_parse(body, &reader);
  return request;
}

// An empty text and nothing differ: the first is a finished answer, the second sends the request
// on to the page. A ping without an id takes the second way.
std::optional<std::string> own_answer(const RpcRequest& request) {
  if (request.method == "ping" && request.id) {
    return nlohmann::ordered_json{{"jsonrpc", "2.0"}, {"id", *request.id}, {"result", json::object()}}.dump();
  }
  if (request.method == "notifications/initialized" || request.method == "notifications/cancelled") return "";
  return std::nullopt;
}

// An unreadable body or a batch has an empty method, so it is not cheap and waits for a turn.
bool is_cheap(const RpcRequest& request) {
  return request.method == "ping" || request.method == "initialize" || request.method == "tools/list";
}

// Call only when repeated_key is set, since it is dereferenced unchecked.
std::string repeated_key_error(const RpcRequest& request) {
  const json id = request.id && request.repeated_key != "id" ? *request.id : json(nullptr);
  const nlohmann::ordered_json error{{"code", -32600}, {"message", repeated_key_message(*request.repeated_key)}};
  return nlohmann::ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"error", error}}.dump();
}

std::string rpc_error(const RpcRequest& request, const std::string& message) {
  if (!request.id) return "";
  const nlohmann::ordered_json error{{"code", -32000}, {"message", message}};
  return nlohmann::ordered_json{{"jsonrpc", "2.0"}, {"id", *request.id}, {"error", error}}.dump();
}

}  // namespace mcp_http
