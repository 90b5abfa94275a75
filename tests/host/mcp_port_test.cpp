// mcp_start on port 0 while another program takes every loopback port this process lets go of: the test
// binary puts its own close() in front of the C library's (the host code and the HTTP library call it), and
// while a PortTaker lives, each listening socket closed is followed at once by a foreign listener on its port.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mcp_test_support.h"

namespace {

using CloseFunction = int (*)(int);

CloseFunction system_close() {
  static const auto function = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
  return function;
}

std::atomic<bool> taking{false};
std::mutex taken_lock;
std::vector<int> taken;

// The port of a listening IPv4 socket, else 0.
std::uint16_t listening_port(int fd) {
  int listening = 0;
  socklen_t size = sizeof listening;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return 0;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) return 0;
  return ntohs(address.sin_port);
}

struct PortTaker {
  PortTaker() { taking = true; }
  ~PortTaker() {
    taking = false;
    std::lock_guard<std::mutex> lock(taken_lock);
    for (const int sock : taken) system_close()(sock);
    taken.clear();
  }
};

// A loopback listener on port (0: any), or -1.
int listener(std::uint16_t port) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(sock, 1) == 0) {
    return sock;
  }
  if (sock >= 0) system_close()(sock);
  return -1;
}

}  // namespace

extern "C" int close(int fd) {
  const std::uint16_t port = taking ? listening_port(fd) : 0;
  const int result = system_close()(fd);
  if (port != 0) {
    const int sock = listener(port);
    std::lock_guard<std::mutex> lock(taken_lock);
    if (sock >= 0) taken.push_back(sock);
  }
  return result;
}

namespace {

TEST(McpPort, StartsOnPortZeroServeOnTheReportedPortWhileAnotherProgramTakesEveryPortLetGo) {
  PortTaker taker;
  // The taker is at work: a port let go of cannot be bound again.
  const int probe = listener(0);
  ASSERT_GE(probe, 0);
  const std::uint16_t probed = listening_port(probe);
  close(probe);
  EXPECT_EQ(listener(probed), -1);

  auto runtime = std::make_shared<mcp_http::McpRuntime>();
  mcp_test::StandInPage page(runtime, mcp_test::StandInPage::Mode::Echo);
  const std::string path = std::string("/mcp/") + mcp_test::kToken;
  for (int start = 0; start < 5; ++start) {
    const auto port = mcp_test::started_port(mcp_http::mcp_start(runtime, page.runner(), 0, mcp_test::kToken));
    ASSERT_NE(port, 0) << "start " << start;
    const auto response = mcp_test::client_for(port)->Post(path, "{}", "application/json");
    ASSERT_TRUE(response) << "start " << start;
    EXPECT_EQ(response->status, 200) << "start " << start;
  }
  mcp_http::mcp_stop(*runtime);
}

// The sockets of this process on the port (the listener and the connections it accepted), as /proc names them.
std::set<std::string> sockets_on_port(std::uint16_t port) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port) {
      continue;
    }
    std::error_code error;
    found.insert(std::filesystem::read_symlink(entry.path(), error).string());
  }
  return found;
}

std::set<std::string> open_files_of(pid_t pid) {
  std::set<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    found.insert(std::filesystem::read_symlink(entry.path(), error).string());
  }
  return found;
}

// A program the host starts (the geometry tool, for one) while the endpoint runs held the endpoint's listening
// socket: when the program ended while that one still ran, the next start found the saved port taken and moved to
// another.
TEST(McpPort, AProgramStartedWhileTheEndpointRunsHoldsNoneOfItsSockets) {
  mcp_test::Endpoint endpoint(mcp_test::StandInPage::Mode::Silent);
  auto waiting = std::async(std::launch::async, [&] { return endpoint.post(mcp_test::kPath, "{}"); });
  endpoint.page.wait_for_calls(1);
  const auto own = sockets_on_port(endpoint.port);
  ASSERT_EQ(own.size(), 2u) << "the listener and the waiting request's connection";

  char sleep_name[] = "sleep";
  char seconds[] = "600";
  char* argv[] = {sleep_name, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  const auto inherited = open_files_of(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  for (const auto& socket : own) EXPECT_EQ(inherited.count(socket), 0u) << socket;
  mcp_http::mcp_stop(*endpoint.runtime);
  EXPECT_EQ(waiting.get()->status, 504);
}

}  // namespace
