/*
 * Runs the MCP endpoint over real local connections and checks what clients get back and what the
 * page gets to see. An Endpoint joins a server, a runtime and a StandInPage whose mode decides
 * whether calls are echoed, answered empty, refused or left open. A POST takes an id from the
 * runtime, waits for its turn, goes to the page and is completed by mcp_rpc_reply, by a time-out
 * or by a stop. The runtime outlives single servers, so ids, the open call and the turn for the
 * page carry over from one request to the next, and many tests tell by the next id how far a
 * request got.
 */
#include <atomic>
#include <future>
#include <thread>

#include "mcp_http/messages.h"
#include "mcp_http/server_loop.h"
#include "mcp_test_support.h"

namespace {

using mcp_http::McpRuntime;
using mcp_test::kToken;
using Mode = mcp_test::StandInPage::Mode;

using mcp_test::Endpoint;
using mcp_test::kPath;
using mcp_test::RawConnection;

// The ordered JSON type keeps id before body, so answers can be compared as text; the plain type
// would sort the keys and put body first.
std::string echo_of(std::uint64_t id, const std::string& body) {
  return nlohmann::ordered_json({{"id", id}, {"body", body}}).dump();
}

struct HttpCase {
  const char* what;
  Mode mode;
  std::string method;
  std::string target;
  std::string body;
  int status;
  std::string response_body;  // "echo": the stand-in's answer for request 1 with this body
};

TEST(McpEndpoint, AnswersEachRequestByMethodPathTokenBodyAndPage) {
  // Mixes JSON escapes with raw two, three and four byte UTF-8 and with a raw tab and U+0001. JSON
  // forbids such raw control characters inside a string, so the expected 200 shows that the
  // endpoint passes the body on without demanding valid JSON.
  const std::string odd = "{\"q\":\"\\\"a\\\\b\\nc\",\"t\":\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\t\x01\"}";
  const HttpCase cases[] = {
      {"token path", Mode::Echo, "POST", kPath, R"({"jsonrpc":"2.0","id":1,"method":"tools/call"})", 200, "echo"},
      {"query is ignored", Mode::Echo, "POST", kPath + "?session=1", "{}", 200, "echo"},
      {"body reaches the page unchanged", Mode::Echo, "POST", kPath, odd, 200, "echo"},
      {"empty body is handed over", Mode::Echo, "POST", kPath, "", 200, "echo"},
      {"empty answer", Mode::Empty, "POST", kPath, R"({"method":"tools/call"})", 202, ""},
      {"trailing slash", Mode::Echo, "POST", kPath + "/", "{}", 404, ""},
      {"letter case of the path", Mode::Echo, "POST", std::string("/MCP/") + kToken, "{}", 404, ""},
      {"letter case of the token", Mode::Echo, "POST", "/mcp/0123456789ABCDEF0123456789abcdef0123", "{}", 404, ""},
      {"wrong token", Mode::Echo, "POST", "/mcp/0123456789abcdef0123456789abcdef0124", "{}", 404, ""},
      {"no token", Mode::Echo, "POST", "/mcp/", "{}", 404, ""},
      {"GET, as a client asking for an event stream", Mode::Echo, "GET", kPath, "", 405, ""},
      {"HEAD", Mode::Echo, "HEAD", kPath, "", 405, ""},
      {"OPTIONS preflight", Mode::Echo, "OPTIONS", kPath, "", 405, ""},
      {"DELETE, as a client ending a session", Mode::Echo, "DELETE", kPath, "", 405, ""},
      {"PUT", Mode::Echo, "PUT", kPath, "{}", 405, ""},
      {"GET with a wrong token", Mode::Echo, "GET", "/mcp/0123456789abcdef0123456789abcdef0124", "", 404, ""},
      {"body not UTF-8", Mode::Echo, "POST", kPath, "{\"a\":\"\xC0\xAF\"}", 400, ""},
      {"no window main", Mode::Refuse, "POST", kPath, "{}", 503, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new endpoint for each case starts the ids at 1, which both the echo and the check of
    // next_id below rely on.
    Endpoint endpoint(c.mode);
    auto client = mcp_test::client_for(endpoint.port);
    httplib::Result response = c.method == "POST"     ? client->Post(c.target, c.body, "application/json")
                               : c.method == "GET"    ? client->Get(c.target)
                               : c.method == "HEAD"   ? client->Head(c.target)
                               : c.method == "DELETE" ? client->Delete(c.target)
                               : c.method == "PUT"    ? client->Put(c.target, c.body, "application/json")
                                                      : client->Options(c.target);
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, c.status);
    const std::string expected = c.response_body == "echo" ? echo_of(1, c.body) : c.response_body;
    EXPECT_EQ(response->body, expected);
    // Only a 200 carries a content type; the empty 202 and the refusals have none.
    EXPECT_EQ(response->get_header_value("Content-Type"), c.status == 200 ? "application/json" : "");
    EXPECT_FALSE(response->has_header("Access-Control-Allow-Origin"));
    // HTTP requires a 405 to name the permitted methods in Allow. A wrong token gives 404 before
    // the method is looked at, so a GET with one gets no Allow header.
    EXPECT_EQ(response->get_header_value("Allow"), c.status == 405 ? "POST" : "");
    const bool reached_page = c.status == 200 || c.status == 202;
    // Shows where the id is taken: refusals with 400, 404 or 405 leave the counter at 1, while a
    // request that was offered to the page moves it to 2, even if there was no window to take it
    // (503).
    EXPECT_EQ(endpoint.runtime->next_id.load(), c.status == 503 || reached_page ? 2u : 1u);
  }
}

// The wait goes to the page in milliseconds, so 60 s becomes 60000. U+0001 must be written as an
// escape, while the two bytes of the umlaut stay as they are. The && makes the script do nothing
// on a page that has not set up __nudoMcp, and the closing 0 gives the script a plain value.
TEST(McpEndpoint, PageScriptEscapesOnlyWhatJsonRequiresAndTellsThePageItsTime) {
  EXPECT_EQ(mcp_http::page_script(7, "a\"b\\c\nd\x01\xC3\xA4", std::chrono::seconds(60)),
            "window.__nudoMcp&&window.__nudoMcp._onMsg(7,\"a\\\"b\\\\c\\nd\\u0001\xC3\xA4\",60000);0");
}

TEST(McpEndpoint, TokenComparisonNeedsEqualLengthAndBytes) {
  EXPECT_TRUE(mcp_http::constant_time_equals("/mcp/abc", "/mcp/abc"));
  EXPECT_FALSE(mcp_http::constant_time_equals("/mcp/abd", "/mcp/abc"));
  // A mere prefix must not pass, so the length counts as well as the bytes that both texts have.
  EXPECT_FALSE(mcp_http::constant_time_equals("/mcp/ab", "/mcp/abc"));
  EXPECT_FALSE(mcp_http::constant_time_equals("", "/mcp/abc"));
}

// The counter belongs to the runtime and not to a server. The refused request uses up 1, so the
// first echo carries 2, and after a stop and a new start the next carries 3.
TEST(McpEndpoint, RequestIdsCountFromOneAcrossRefusalsStopsAndStarts) {
  auto runtime = std::make_shared<McpRuntime>();
  mcp_test::StandInPage refusing(runtime, Mode::Refuse);
  mcp_test::StandInPage echoing(runtime, Mode::Echo);

  auto port = mcp_test::started_port(mcp_http::mcp_start(runtime, refusing.runner(), 0, kToken));
  EXPECT_EQ(mcp_test::client_for(port)->Post(kPath, "{}", "application/json")->status, 503);
  // This start comes while the first server still runs and takes its place. Port 0 lets the system
  // choose a port, so the port has to be read anew after each start.
  port = mcp_test::started_port(mcp_http::mcp_start(runtime, echoing.runner(), 0, kToken));
  EXPECT_EQ(mcp_test::client_for(port)->Post(kPath, "a", "application/json")->body, echo_of(2, "a"));
  mcp_http::mcp_stop(*runtime);
  port = mcp_test::started_port(mcp_http::mcp_start(runtime, echoing.runner(), 0, kToken));
  EXPECT_EQ(mcp_test::client_for(port)->Post(kPath, "b", "application/json")->body, echo_of(3, "b"));
  mcp_http::mcp_stop(*runtime);
}

TEST(McpEndpoint, AnswerFromAnotherThreadCompletesTheRequestAndASecondAnswerIsRefused) {
  Endpoint endpoint(Mode::Silent);
  auto response = std::async(std::launch::async, [&] { return endpoint.post(kPath, "{}"); });
  // The answer can be given only once the call has reached the page, since its id is learnt from
  // there.
  const auto call = endpoint.page.wait_for_calls(1).at(0);

  const auto first = mcp_http::mcp_rpc_reply(*endpoint.runtime, call.id, "{\"r\":\"\xC3\xBC\"}");
  EXPECT_FALSE(first.error);
  EXPECT_TRUE(first.value.is_null());
  const auto result = response.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "{\"r\":\"\xC3\xBC\"}");
  // The first answer used up the entry for this id, so a second one finds nothing and cannot alter
  // what the client already got.
  const auto second = mcp_http::mcp_rpc_reply(*endpoint.runtime, call.id, "{}");
  ASSERT_TRUE(second.error);
  EXPECT_EQ(*second.error, mcp_http::kUnknownId);
}

TEST(McpEndpoint, NoAnswerInTimeGives504AndALateAnswerIsRefused) {
  Endpoint endpoint(Mode::Silent, std::chrono::milliseconds(50));
  const auto result = endpoint.post(kPath, "{}");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 504);
  EXPECT_EQ(result->body, "");
  // The page was told how long the endpoint would wait for it.
  EXPECT_EQ(endpoint.page.wait_for_calls(1).at(0).time_limit_ms, 50u);

  // A time-out leaves the entry in place: the first late answer learns that the waiting request is
  // gone and thereby removes the entry, so the same answer given again meets an unknown id.
  const auto late = mcp_http::mcp_rpc_reply(*endpoint.runtime, 1, "{}");
  ASSERT_TRUE(late.error);
  EXPECT_EQ(*late.error, mcp_http::kResponderGone);
  const auto again = mcp_http::mcp_rpc_reply(*endpoint.runtime, 1, "{}");
  ASSERT_TRUE(again.error);
  EXPECT_EQ(*again.error, mcp_http::kUnknownId);
}

// The reply wait is an hour and the client gives up after 30 s: only an answer at once passes.
TEST(McpEndpoint, StopAnswersAWaitingRequestWith504AtOnce) {
  Endpoint endpoint(Mode::Silent);
  auto response = std::async(std::launch::async, [&] { return endpoint.post(kPath, "{}"); });
  endpoint.page.wait_for_calls(1);

  mcp_http::mcp_stop(*endpoint.runtime);
  const auto result = response.get();
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 504);
  // Unlike a time-out, a stop clears the open entries itself, so already the first late answer
  // meets an unknown id.
  const auto late = mcp_http::mcp_rpc_reply(*endpoint.runtime, 1, "{}");
  ASSERT_TRUE(late.error);
  EXPECT_EQ(*late.error, mcp_http::kUnknownId);
}

TEST(McpEndpoint, RestartOnTheSamePortAnswersTheWaitingRequestAndServesAtOnce) {
  Endpoint endpoint(Mode::Silent);
  auto waiting = std::async(std::launch::async, [&] { return endpoint.post(kPath, "{}"); });
  endpoint.page.wait_for_calls(1);

  // A second page on the same runtime tells the two servers apart: the old page is silent, so an
  // echo can come only through the new one. The old server must have let go of the port before the
  // new one can take it. The waiting request used id 1, hence the echo with 2.
  mcp_test::StandInPage echoing(endpoint.runtime, Mode::Echo);
  const auto restarted = mcp_http::mcp_start(endpoint.runtime, echoing.runner(), endpoint.port, kToken);
  EXPECT_EQ(mcp_test::started_port(restarted), endpoint.port);
  const auto first = waiting.get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 504);
  const auto second = endpoint.post(kPath, "x");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, echo_of(2, "x"));
}

// The page holds each request until the next has arrived and waits for its turn: one handed over beside it
// would reach the page first.
TEST(McpEndpoint, ConcurrentClientsAreHandedToThePageOneAtATime) {
  Endpoint endpoint(Mode::Silent);
  std::atomic<bool> done{false};
  // Answers the three calls one by one, each only after checking that no other call has arrived
  // beside it. calls.back() is the newest call and so the one still open.
  std::thread responder([&] {
    for (std::size_t answered = 0; answered < 3; ++answered) {
      const auto calls = endpoint.page.wait_for_calls(answered + 1);
      // Holding the answer back until another client queues gives a wrong second hand-over time to
      // show. The wait also ends when an extra call has arrived, which the count below then
      // reports. In the last round no further client is left to wait for.
      if (answered < 2) {
        EXPECT_TRUE(mcp_test::wait_until([&] {
          return endpoint.runtime->page_turns.waiting() > 0 || endpoint.page.wait_for_calls(0).size() > answered + 1;
        }));
      }
      EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), answered + 1);
      mcp_http::mcp_rpc_reply(*endpoint.runtime, calls.back().id, "{}");
    }
    done = true;
  });
  std::vector<std::future<httplib::Result>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(std::async(std::launch::async, [&] { return endpoint.post(kPath, "{}"); }));
  for (auto& client : clients) EXPECT_EQ(client.get()->status, 200);
  responder.join();
  EXPECT_TRUE(done);
}

// Clients that connect and send nothing, or stop in the middle of their header, hold up only themselves. Each
// of them used to hold the one reader for its whole time-out (5 s apiece), so a valid request was answered only
// after they had been: now it is answered while they still wait.
TEST(McpEndpoint, IdleAndHalfSentConnectionsDoNotDelayAValidRequest) {
  Endpoint endpoint(Mode::Echo);
  const std::string host = mcp_test::loopback_host(endpoint.port);
  // Twelve connections in all: ten that send nothing, one that stops inside its Host header and
  // one that sends 6 of the 100 body bytes it announced.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<RawConnection>(endpoint.port, ""));
  idle.push_back(std::make_unique<RawConnection>(endpoint.port, "POST " + kPath + " HTTP/1.1\r\nHost: 127"));
  idle.push_back(std::make_unique<RawConnection>(
      endpoint.port, "POST " + kPath + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 100\r\n\r\n{\"half"));

  const auto result = endpoint.post(kPath, "{}");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200);
  // The id 1 shows that none of the unfinished requests has taken an id.
  EXPECT_EQ(result->body, echo_of(1, "{}"));
  for (auto& connection : idle) EXPECT_TRUE(connection->nothing_received());
}

// What a page of another site reaches after DNS rebinding (another host named, its own origin) and what
// HTTP/1.1 forbids (no host, two hosts, two lengths) is refused before the body is read.
TEST(McpEndpoint, RequestsForAnotherHostFromAnotherSiteOrOfUnclearLengthAreRefused) {
  Endpoint endpoint(Mode::Echo);
  const std::string port = std::to_string(endpoint.port);
  // headers holds raw header lines without a closing line break. An HTTP client would add a Host
  // of its own, so the requests are written by hand.
  struct HeaderCase {
    std::string headers;
    int status;
  };
  // Host must name a loopback address or localhost together with the port in use: with port 40000,
  // the row that puts a 1 before it asks for 140000. An Origin may name any port or none but must
  // be a loopback host over http or https, compared as a whole, so names that merely begin like
  // one are refused. A second Origin is refused even though the first would pass.
  const HeaderCase cases[] = {
      {"Host: 127.0.0.1:" + port, 200},
      {"Host: localhost:" + port, 200},
      {"Host: LocalHost:" + port, 200},
      {"Host: [::1]:" + port, 200},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://localhost:6274", 200},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: https://127.0.0.1", 200},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://[::1]:" + port, 200},
      {"Host: rebind.evil.example:" + port, 403},
      {"Host: rebind.evil.example", 403},
      {"Host: 127.0.0.1", 403},
      {"Host: 127.0.0.1:1" + port, 403},
      {"Host: 127.0.0.1:x", 403},
      {"Host: 127.0.0.2:" + port, 403},
      {"Host: ::1:" + port, 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://evil.example", 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: null", 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://localhost.evil.example", 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://127.0.0.1.evil.example:" + port, 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: file://", 403},
      {"Host: 127.0.0.1:" + port + "\r\nOrigin: http://localhost\r\nOrigin: http://evil.example", 403},
      {"", 400},
      {"Host: 127.0.0.1:" + port + "\r\nHost: 127.0.0.1:" + port, 400},
      {"Host: 127.0.0.1:" + port + "\r\nContent-Length: 2", 400},
  };
  // Counts the calls the page should have seen so far, so a refused request that slipped through
  // shows up at its own case.
  std::uint64_t handed_over = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    // Each request gets its Content-Length here, so the last case carries two; they agree, and it
    // is still refused with 400.
    RawConnection connection(endpoint.port, "POST " + kPath + " HTTP/1.1\r\n" + (c.headers.empty() ? "" : c.headers + "\r\n") +
                                                "Content-Length: 2\r\n\r\n{}");
    const std::string answer = connection.receive_all();
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << answer;
    if (c.status == 200) ++handed_over;
    EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), handed_over);
  }
}

// The page works on a call past the endpoint's wait: the next is not queued behind it in the page, where it would
// time out in turn, but waits for the page; once the late answer has come, the next call is served.
TEST(McpEndpoint, ACallThePageDidNotAnswerInTimeKeepsThePageUntilItsLateAnswer) {
  Endpoint endpoint(Mode::Silent, std::chrono::milliseconds(50));
  EXPECT_EQ(endpoint.post(kPath, "a")->status, 504);
  // The page still holds call 1, so this request never gets a turn: it is refused with 503 rather
  // than timing out with 504, and it takes no id.
  const auto busy = endpoint.post(kPath, "b");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->get_header_value("Retry-After"), "1");
  EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), 1u);

  // The page must be set to echo before the late answer frees it, or the next call would be left
  // open as well.
  endpoint.page.answer_as(Mode::Echo);
  // The late answer is refused, yet it ends the page's turn. The next call gets id 2, as the
  // refused one took none.
  EXPECT_EQ(*mcp_http::mcp_rpc_reply(*endpoint.runtime, 1, "{}").error, mcp_http::kResponderGone);
  const auto served = endpoint.post(kPath, "c");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, echo_of(2, "c"));
}

// A page that never answers (its page was loaded anew, say) holds the endpoint only for a while.
TEST(McpEndpoint, ACallThePageNeverAnswersIsGivenUpAndTheNextIsServed) {
  Endpoint endpoint(Mode::Silent, std::chrono::milliseconds(50), std::chrono::milliseconds(50));
  EXPECT_EQ(endpoint.post(kPath, "a")->status, 504);
  endpoint.page.answer_as(Mode::Echo);
  int status = 0;
  // Posts again for as long as the page is held. A failed connection gives 0, which ends the loop
  // too and then fails the check for 200. Of all these tries just the served one reaches the page,
  // so it sees two calls in total.
  ASSERT_TRUE(mcp_test::wait_until([&] {
    const auto next = endpoint.post(kPath, "b");
    status = next ? next->status : 0;
    return status != 503;
  }));
  EXPECT_EQ(status, 200);
  EXPECT_EQ(endpoint.page.wait_for_calls(0).size(), 2u);
}

TEST(McpEndpoint, ABodyOverTheLimitIsRefusedWith413AndNeverReachesThePage) {
  Endpoint endpoint(Mode::Echo);
  const auto result = endpoint.post(kPath, std::string(mcp_http::kMaxBodyBytes + 1, ' '));
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 413);
  EXPECT_TRUE(endpoint.page.wait_for_calls(0).empty());
  // The counter still at 1 shows that the size is checked before an id is taken.
  EXPECT_EQ(endpoint.runtime->next_id.load(), 1u);
}

}  // namespace
