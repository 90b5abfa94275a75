/*
 * Puts the MCP endpoint under load and checks that one kind of client cannot starve another.
 * read_rpc_request takes method and id from a body, and from these the endpoint decides whether to
 * refuse it, answer it itself or hand it to the page. Tool calls queue for the page, listings go
 * to it side by side, and pings are answered without it. Connections and queue places are both
 * limited, and what goes beyond them is refused at once with 503 and a hint to retry. Tests that
 * leave calls open stop the endpoint at their end, which releases the waiting clients.
 */
#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <iostream>
#include <thread>

#include "mcp_http/messages.h"
#include "mcp_http/rpc_request.h"
#include "mcp_test_support.h"

namespace {

using mcp_test::Endpoint;
using mcp_test::kPath;
using mcp_test::RawConnection;
using Mode = mcp_test::StandInPage::Mode;
using json = nlohmann::json;

const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPingAnswer = R"({"jsonrpc":"2.0","id":1,"result":{}})";

std::string call_with_id(int id) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", {{"name", "nudo_get_file"}}}}.dump();
}

// Listings do not wait for a turn at the page as calls do, so many of them can be open there at
// once; the test of the connection slots depends on this.
std::string list_with_id(int id) { return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/list"}}.dump(); }

// Pass a null id when the refusal may come before the request was read: it then carries no id to
// compare, and only status and Retry-After are checked.
void expect_refused_busy(const httplib::Result& result, const json& id) {
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->get_header_value("Retry-After"), "1");
  if (id.is_null()) return;
  const json body = json::parse(result->body);
  EXPECT_EQ(body.at("id"), id);
  EXPECT_EQ(body.at("error").at("message"), mcp_http::kEndpointBusy);
}

struct RpcCase {
  const char* what;
  std::string body;
  std::string method;
  std::optional<json> id;
  // Nothing here means the request goes to the page; an empty text means the endpoint answers it
  // itself with no content, as for a notification.
  std::optional<std::string> own_answer;
  // Has to be looked at before own_answer: a ping with two ids still yields an answer of its own,
  // yet the endpoint must refuse it.
  std::optional<std::string> repeated_key = std::nullopt;
};

// Binary mode keeps the bytes as stored. The check does not end the test, because the ASSERT
// macros cannot be used in a function that returns a value.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(RAMU_FIXTURE_DIR) + "/mcp/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(McpRpcRequest, ReadsMethodAndIdOfTheTopLevelOnlyAndAnswersPingsItself) {
  // A reader that called itself for each of the 100,000 levels could run out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A null or record id counts as no id, and a batch or broken JSON yields an empty method; all of
  // these are left to the page, apart from notifications. If a key is repeated, the first value is
  // reported and the key named, but only at the top level: the same key twice inside params is no
  // concern here.
  const RpcCase cases[] = {
      {"ping", kPing, "ping", json(1), kPingAnswer},
      {"text id, keys in any order", R"({"id":"a","params":{"method":"x","id":2},"method":"ping"})", "ping", json("a"),
       R"({"jsonrpc":"2.0","id":"a","result":{}})"},
      {"ping without id is a notification", R"({"method":"ping"})", "ping", std::nullopt, std::nullopt},
      {"ping with null id", R"({"id":null,"method":"ping"})", "ping", std::nullopt, std::nullopt},
      {"ping with a record id goes to the page", R"({"id":{"a":1},"method":"ping"})", "ping", std::nullopt, std::nullopt},
      {"notification", R"({"method":"notifications/initialized"})", "notifications/initialized", std::nullopt, ""},
      {"tool call nested 100,000 deep", R"({"id":3,"method":"tools/call","params":)" + deep + "}", "tools/call", json(3),
       std::nullopt},
      {"batch", "[" + kPing + "]", "", std::nullopt, std::nullopt},
      {"not JSON", "{\"id\":1,", "", std::nullopt, std::nullopt},
      {"empty body", "", "", std::nullopt, std::nullopt},
      {"a second method, as a render disguised as a listing", fixture("dup-method-bypass.body.txt"), "tools/list",
       json(1), std::nullopt, "method"},
      {"a second id", R"({"id":1,"method":"ping","id":2})", "ping", json(1), kPingAnswer, "id"},
      {"the same key twice below the top level", R"({"id":1,"method":"ping","params":{"method":"a","method":"b"}})",
       "ping", json(1), kPingAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto request = mcp_http::read_rpc_request(c.body);
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.id, c.id);
    EXPECT_EQ(mcp_http::own_answer(request), c.own_answer);
    EXPECT_EQ(request.repeated_key, c.repeated_key);
  }
}

// The host judged the first "method" (a cheap listing) and the page ran the last: 60 renders at once all passed the
// queue of 32 for the page. Now the host refuses such a request itself, whatever it names first.
TEST(McpLoad, RequestsNamingTheirMethodOrIdTwiceAreRefusedWithoutReachingThePage) {
  Endpoint endpoint(Mode::Echo);
  const std::string bodies[] = {fixture("dup-method-bypass.body.txt"),
                                R"({"jsonrpc":"2.0","method":"tools/call","method":"ping","id":7})",
                                R"({"jsonrpc":"2.0","id":7,"method":"ping","id":8})"};
  // With two ids it is unclear which one the client would match, so the refusal carries null; a
  // repeated method leaves the id usable.
  const json ids[] = {json(1), json(7), json(nullptr)};
  const std::string keys[] = {"method", "method", "id"};
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    SCOPED_TRACE(bodies[i]);
    std::vector<std::future<httplib::Result>> posts;
    // 60 at once is more than the queue of 32 but fewer than the 64 connection slots, so a 503
    // cannot take the place of the expected 400.
    for (int n = 0; n < 60; ++n) {
      posts.push_back(std::async(std::launch::async, [&endpoint, &bodies, i] { return endpoint.post(kPath, bodies[i]); }));
    }
    for (auto& post : posts) {
      const auto result = post.get();
      ASSERT_TRUE(result) << httplib::to_string(result.error());
      EXPECT_EQ(result->status, 400);
      EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
      const json body = json::parse(result->body);
      EXPECT_EQ(body.at("id"), ids[i]);
      // JSON-RPC defines -32600 as Invalid Request.
      EXPECT_EQ(body.at("error").at("code"), -32600);
      EXPECT_EQ(body.at("error").at("message"), mcp_http::repeated_key_message(keys[i]));
    }
  }
  EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), 0u);
}

// 70 clients each send their request a byte at a time, every 1.5 s; before the deadline over a whole request
// and the freed slot they held every connection thread, and a ping got no answer at all.
TEST(McpLoad, ClientsSendingByteByByteDoNotLockOutAPing) {
  Endpoint endpoint(Mode::Echo);
  const std::string request =
      "POST " + kPath + " HTTP/1.1\r\nHost: " + mcp_test::loopback_host(endpoint.port) + "\r\nContent-Length: 2\r\n\r\n{}";
  std::vector<std::unique_ptr<RawConnection>> slow;
  // 70 clients are more than the 64 connections served at once, so the ping gets through only if
  // slow ones lose their place.
  for (int i = 0; i < 70; ++i) slow.push_back(std::make_unique<RawConnection>(endpoint.port, request.substr(0, 1)));
  std::atomic<bool> stop{false};
  // The ping is sent only after a full round, when each slow client has sent a second byte.
  std::atomic<int> rounds{0};
  std::thread trickle([&] {
    for (std::size_t at = 1; at < request.size() && !stop; ++at) {
      // The 1.5 s pause is cut into 15 slices of 100 ms so that the thread notices stop soon.
      for (int slice = 0; slice < 15 && !stop; ++slice) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      for (auto& connection : slow) connection->send(request.substr(at, 1));
      ++rounds;
    }
  });
  while (rounds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const auto started = std::chrono::steady_clock::now();
  const auto result = endpoint.post(kPath, kPing);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  stop = true;
  // Joined before the first ASSERT: that macro returns on failure, and destroying a thread that is
  // still joinable ends the whole program.
  trickle.join();
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, kPingAnswer);
  std::cout << "ping behind 70 byte-by-byte clients answered after " << waited.count() << " ms\n";
}

TEST(McpLoad, AClientThatSendsTooSlowlyGets408) {
  Endpoint endpoint(Mode::Echo);
  RawConnection connection(endpoint.port, "P");
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string rest =
        "OST " + kPath + " HTTP/1.1\r\nHost: " + mcp_test::loopback_host(endpoint.port) + "\r\nContent-Length: 2\r\n\r\n{}";
    for (char c : rest) {
      if (stop) return;
      // A byte every 500 ms keeps the connection from falling idle, so only a limit on the whole
      // request can end it. Once the endpoint has closed the connection, a failed send ends the
      // thread.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (!connection.send(std::string(1, c))) return;
    }
  });
  const std::string answer = connection.receive_all();
  stop = true;
  trickle.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 408 ", 0), 0u) << answer;
  EXPECT_TRUE(endpoint.page.wait_for_calls(0).empty());
}

// The page never answers here: what the endpoint answers itself must not wait for it.
TEST(McpLoad, PingsAreAnsweredWhileThePageWorksOnACall) {
  Endpoint endpoint(Mode::Silent);
  auto busy = std::async(std::launch::async, [&] { return endpoint.post(kPath, call_with_id(7)); });
  endpoint.page.wait_for_calls(1);

  std::vector<std::future<httplib::Result>> pings;
  // 100 pings can exceed the connection slots, so a 503 is a valid outcome too; the call at the
  // page already holds one slot.
  for (int i = 0; i < 100; ++i) pings.push_back(std::async(std::launch::async, [&] { return endpoint.post(kPath, kPing); }));
  int answered = 0;
  for (auto& ping : pings) {
    const auto result = ping.get();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    if (result->status == 200) {
      EXPECT_EQ(result->body, kPingAnswer);
      ++answered;
    } else {
      expect_refused_busy(result, nullptr);
    }
  }
  std::cout << answered << " of 100 concurrent pings answered, the others refused with 503\n";
  EXPECT_GT(answered, 0);
  EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), 1u);
  // The page leaves its call open, so without the stop the get below would wait for the endpoint's
  // long time limit.
  mcp_http::mcp_stop(*endpoint.runtime);
  EXPECT_EQ(busy.get()->status, 504);
}

TEST(McpLoad, AFullQueueForThePageRefusesAtOnceWithAJsonRpcError) {
  Endpoint endpoint(Mode::Silent);
  auto first = std::async(std::launch::async, [&] { return endpoint.post(kPath, call_with_id(0)); });
  endpoint.page.wait_for_calls(1);
  constexpr int kQueued = 32;
  constexpr int kBeyond = 5;
  std::vector<std::future<httplib::Result>> calls;
  // With call 0 at the page, ids 1 to 37 compete for 32 places, which leaves 5 to be refused;
  // which ones is up to the scheduling.
  for (int i = 1; i <= kQueued + kBeyond; ++i) {
    calls.push_back(std::async(std::launch::async, [&endpoint, i] { return endpoint.post(kPath, call_with_id(i)); }));
  }
  std::vector<std::size_t> done;
  while (done.size() < kBeyond) {
    // Counted afresh in each pass, since a finished future stays ready until its result is taken.
    // Should more than 5 finish, the check after the loop fails.
    done.clear();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) done.push_back(i);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(done.size(), static_cast<std::size_t>(kBeyond));
  // Index i holds the call with id i + 1, so the refusal at index 4 must name id 5.
  for (const std::size_t i : done) expect_refused_busy(calls[i].get(), json(static_cast<int>(i) + 1));
  EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), 1u);
  mcp_http::mcp_stop(*endpoint.runtime);
  EXPECT_EQ(first.get()->status, 504);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The refused futures gave up their results above, and a future can be read only once.
    if (std::find(done.begin(), done.end(), i) == done.end()) {
      EXPECT_TRUE(calls[i].get());
    }
  }
}

// Requests waiting for the page hold their connections; past the slots a new client learns at once to retry.
TEST(McpLoad, PastTheConnectionSlotsAClientIsRefusedAtOnceWithRetryAfter) {
  Endpoint endpoint(Mode::Silent);
  std::vector<std::future<httplib::Result>> holding;
  for (int i = 0; i < 64; ++i) {
    holding.push_back(std::async(std::launch::async, [&endpoint, i] { return endpoint.post(kPath, list_with_id(i)); }));
  }
  // Waiting for all 64 at the page makes sure that each slot is taken before the ping tries; even
  // a request the endpoint answers itself is then turned away.
  endpoint.page.wait_for_calls(64);
  expect_refused_busy(endpoint.post(kPath, kPing), nullptr);
  mcp_http::mcp_stop(*endpoint.runtime);
  for (auto& request : holding) EXPECT_EQ(request.get()->status, 504);
}

}  // namespace
