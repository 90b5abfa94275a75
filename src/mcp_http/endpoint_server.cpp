#include "mcp_http/endpoint_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "mcp_http/deadline_stream.h"

namespace mcp_http {
namespace {

constexpr const char* kBusyAnswer =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* kTooSlowAnswer = "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// After an answer given without reading the request, its bytes are read away for a short while, so that the
// close does not reset the connection before the client has read the answer.
constexpr auto kDrainTime = std::chrono::milliseconds(200);

void drain_and_close(socket_t sock) {
  ::shutdown(sock, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + kDrainTime;
  char sink[4096];
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd entry{sock, POLLIN, 0};
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) break;
    if (::recv(sock, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
  }
  ::close(sock);
}

}  // namespace

void EndpointServer::widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

void close_on_exec(socket_t sock) { ::fcntl(sock, F_SETFD, ::fcntl(sock, F_GETFD) | FD_CLOEXEC); }

bool EndpointServer::process_and_close_socket(socket_t sock) {
  // The library accepts without the flag; set as soon as the connection is ours.
  close_on_exec(sock);
  bool served = false;
  bool answered_unread = false;
  {
    DeadlineStream stream(sock);
    ConnectionSlots::Lease lease(slots_, stream);
    if (!lease) {
      stream.write(kBusyAnswer, std::strlen(kBusyAnswer));
      answered_unread = true;
    } else {
      bool closed = false;
      served = process_request(stream, true, closed, nullptr);
      if (stream.gave_up_reading() && stream.bytes_written() == 0) {
        stream.write(kTooSlowAnswer, std::strlen(kTooSlowAnswer));
        answered_unread = true;
      }
    }
  }
  if (answered_unread) {
    drain_and_close(sock);
  } else {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
  }
  return served;
}

}  // namespace mcp_http
