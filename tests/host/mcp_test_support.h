#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "mcp_http/commands.h"

namespace mcp_test {

inline constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123";

// One call of the page's bridge as the host handed it over.
struct PageCall {
  std::uint64_t id;
  std::string body;
  std::uint64_t time_limit_ms;
};

// Reads the id, the body and the time limit back out of the script text the host evaluates in window "main".
inline PageCall decode_page_script(const std::string& script) {
  const std::string prefix = "window.__nudoMcp&&window.__nudoMcp._onMsg(";
  const std::string suffix = ");0";
  EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
  EXPECT_GE(script.size(), prefix.size() + suffix.size());
  EXPECT_EQ(script.substr(script.size() - suffix.size()), suffix);
  const std::size_t first = script.find(',', prefix.size());
  const std::size_t last = script.rfind(',');
  const std::string literal = script.substr(first + 1, last - first - 1);
  return {std::stoull(script.substr(prefix.size(), first - prefix.size())),
          nlohmann::json::parse(literal).get<std::string>(),
          std::stoull(script.substr(last + 1, script.size() - suffix.size() - last - 1))};
}

// Stands in for the page: answers each request the way its mode says, from the server thread itself
// (the request is registered before it is handed over, so an immediate answer must arrive).
class StandInPage {
 public:
  enum class Mode { Echo, Empty, Silent, Refuse };

  StandInPage(std::shared_ptr<mcp_http::McpRuntime> runtime, Mode mode) : runtime_(std::move(runtime)), mode_(mode) {}

  mcp_http::PageScriptRunner runner() {
    return [this](const std::string& script) {
      const Mode mode = mode_;
      if (mode == Mode::Refuse) return false;
      const PageCall call = decode_page_script(script);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
      }
      arrived_.notify_all();
      if (mode == Mode::Echo) {
        const nlohmann::ordered_json answer = {{"id", call.id}, {"body", call.body}};
        mcp_http::mcp_rpc_reply(*runtime_, call.id, answer.dump());
      } else if (mode == Mode::Empty) {
        mcp_http::mcp_rpc_reply(*runtime_, call.id, "");
      }
      return true;
    };
  }

  // How the page answers the requests handed over from now on.
  void answer_as(Mode mode) { mode_ = mode; }

  // Waits until at least n requests have reached the page and returns them.
  std::vector<PageCall> wait_for_calls(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_.size() >= n; });
    return calls_;
  }

 private:
  std::shared_ptr<mcp_http::McpRuntime> runtime_;
  std::atomic<Mode> mode_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<PageCall> calls_;
};

inline std::uint16_t started_port(const mcp_http::CommandResult& result) {
  EXPECT_FALSE(result.error) << *result.error;
  return result.error ? 0 : result.value.at("port").get<std::uint16_t>();
}

inline std::unique_ptr<httplib::Client> client_for(std::uint16_t port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_read_timeout(30, 0);  // far below a stalled wait, far above a prompt answer
  return client;
}

inline const std::string kPath = std::string("/mcp/") + kToken;

// The Host header of a request to the endpoint on this port.
inline std::string loopback_host(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Polls until done() holds, for at most 30 s; the answer is its last value.
inline bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The endpoint on a free port with a stand-in page in the given mode.
struct Endpoint {
  explicit Endpoint(StandInPage::Mode mode, std::chrono::milliseconds reply_timeout = std::chrono::hours(1),
                    std::chrono::milliseconds late_answer_wait = std::chrono::hours(1))
      : runtime(make_runtime(reply_timeout, late_answer_wait)), page(runtime, mode) {
    port = started_port(mcp_http::mcp_start(runtime, page.runner(), 0, kToken));
  }
  ~Endpoint() { mcp_http::stop_mcp_server(*runtime); }

  static std::shared_ptr<mcp_http::McpRuntime> make_runtime(std::chrono::milliseconds reply_timeout,
                                                            std::chrono::milliseconds late_answer_wait) {
    auto runtime = std::make_shared<mcp_http::McpRuntime>();
    runtime->reply_timeout = reply_timeout;
    runtime->late_answer_wait = late_answer_wait;
    return runtime;
  }
  httplib::Result post(const std::string& target, const std::string& body) {
    return client_for(port)->Post(target, body, "application/json");
  }

  std::shared_ptr<mcp_http::McpRuntime> runtime;
  StandInPage page;
  std::uint16_t port = 0;
};

// A connection to the endpoint that sends what it is given, when it is given.
class RawConnection {
 public:
  RawConnection(std::uint16_t port, const std::string& sent) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (!sent.empty()) {
      EXPECT_TRUE(send(sent));
    }
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the endpoint has closed the connection.
  bool send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // True while the endpoint has neither sent anything nor closed the connection.
  bool nothing_received() {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 0;
  }

  // What the endpoint sends until it closes the connection (or stays silent for 30 s).
  std::string receive_all() {
    std::string text;
    char buffer[4096];
    pollfd entry{fd_, POLLIN, 0};
    while (::poll(&entry, 1, 30000) > 0) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int fd_;
};

}  // namespace mcp_test
