#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "mcp_http/messages.h"
#include "mcp_test_support.h"

namespace {

using mcp_http::McpRuntime;
using mcp_test::kToken;

class McpRuntimeTest : public ::testing::Test {
 protected:
  // The script runner handed to mcp_start captures a plain pointer to page, so the server has to
  // stop here, before the fixture's members are destroyed.
  void TearDown() override { mcp_http::stop_mcp_server(*runtime); }

  mcp_http::CommandResult start(std::uint16_t port, const std::string& token) {
    return mcp_http::mcp_start(runtime, page.runner(), port, token);
  }
  std::string status_text() { return mcp_http::mcp_status(*runtime).value.dump(); }

  // Must stay declared above page, whose initializer reads it.
  std::shared_ptr<McpRuntime> runtime = std::make_shared<McpRuntime>();
  mcp_test::StandInPage page{runtime, mcp_test::StandInPage::Mode::Echo};
};

// Breaks a lock the way a failing holder does: by leaving it through an exception.
void poison(mcp_http::PoisonableMutex& mutex) {
  try {
    // Has to be a local inside the try: unwinding destroys it while the exception is in flight,
    // and that is what marks the lock broken.
    mcp_http::PoisonGuard guard(mutex);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

TEST_F(McpRuntimeTest, StatusWhileStoppedIsNotRunningOnPortZero) {
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
}

TEST_F(McpRuntimeTest, StartOnPortZeroReportsTheAssignedPortAndStatusFollows) {
  const auto result = start(0, kToken);
  ASSERT_FALSE(result.error);
  const auto port = result.value.at("port").get<std::uint16_t>();
  EXPECT_NE(port, 0);
  EXPECT_EQ(result.value.dump(), R"({"port":)" + std::to_string(port) + R"(,"token":")" + kToken + R"("})");
  EXPECT_EQ(status_text(), R"({"running":true,"port":)" + std::to_string(port) + R"(,"token":")" + kToken + R"("})");
}

TEST_F(McpRuntimeTest, StartWithoutTokenFailsAndLeavesARunningEndpointStopped) {
  mcp_test::started_port(start(0, kToken));
  // The refused start is not a no-op: the endpoint started just before is gone afterwards, as the
  // zeroed status shows.
  const auto result = start(0, "");
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error, mcp_http::kTokenMissing);
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
}

TEST_F(McpRuntimeTest, StartOnATakenPortNamesThePortAndLeavesTheEndpointStopped) {
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // In and out value for getsockname: it must hold the buffer size before the call.
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  // The bind above asked for port 0, so the number the system chose has to be read back.
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::uint16_t port = ntohs(address.sin_port);

  // An endpoint is already running when the taken port is tried, so the stopped status below
  // proves that the failed start ended it.
  mcp_test::started_port(start(0, kToken));
  const auto result = start(port, kToken);
  close(holder);
  ASSERT_TRUE(result.error);
  // rfind with position 0 tests for a prefix; the system's own error text follows it and is left
  // open.
  EXPECT_EQ(result.error->rfind("mcp_start: Port " + std::to_string(port) + " nicht bindbar: ", 0), 0u) << *result.error;
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
}

TEST_F(McpRuntimeTest, StopWhileStoppedChangesNothingAndAnswersNull) {
  const auto result = mcp_http::mcp_stop(*runtime);
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(result.value.is_null());
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
  // Still the first id, so stopping used none up.
  EXPECT_EQ(runtime->next_id.load(), 1u);
}

TEST_F(McpRuntimeTest, ReplyForAnIdNeverHandedOutIsRefused) {
  const auto result = mcp_http::mcp_rpc_reply(*runtime, 99, "{}");
  ASSERT_TRUE(result.error);
  EXPECT_EQ(*result.error, mcp_http::kUnknownId);
}

TEST_F(McpRuntimeTest, ABrokenRuntimeLockRefusesStartAndReplyAndReportsNotRunning) {
  mcp_test::started_port(start(0, kToken));
  poison(runtime->lock);

  // Status answers as if stopped although the record still holds a server and a token, as the
  // checks below show.
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
  mcp_http::stop_mcp_server(*runtime);  // does nothing: the record is left as it was
  EXPECT_NE(runtime->server, nullptr);
  EXPECT_EQ(runtime->token, kToken);
  // Both calls run before the first pass of the loop. Id 1 was never handed out, yet the answer is
  // kStateLock and not kUnknownId.
  for (const auto& result : {start(0, kToken), mcp_http::mcp_rpc_reply(*runtime, 1, "{}")}) {
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, mcp_http::kStateLock);
  }
  // The server thread, seeing no token, refuses every request.
  auto client = mcp_test::client_for(runtime->port);
  // The path carries the right token, so the 404 comes from the broken lock and not from a wrong
  // address.
  const auto response = client->Post(std::string("/mcp/") + kToken, "{}", "application/json");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
  runtime->server->stop();  // the test's own clean-up, since the broken lock keeps stop_mcp_server out
}

TEST_F(McpRuntimeTest, ABrokenPendingLockRefusesRepliesButStopStillStops) {
  mcp_test::started_port(start(0, kToken));
  poison(runtime->pending_replies.lock);

  // Id 1 is unknown here too, but the broken lock is reported first.
  const auto reply = mcp_http::mcp_rpc_reply(*runtime, 1, "{}");
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(*reply.error, mcp_http::kPendingLock);
  mcp_http::stop_mcp_server(*runtime);
  EXPECT_EQ(status_text(), R"({"running":false,"port":0,"token":""})");
}

}  // namespace
