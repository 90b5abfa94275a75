/*
 * Reads and writes one accepted socket under deadlines instead of per-call time-outs. Reading is
 * measured from the connection's start and gains time with the bytes received; each write gets a
 * deadline of its own from its size. Both wait in wait_ready, which polls in short steps. Another
 * thread may call cut, which ends reading but leaves writing possible.
 */
#include "mcp_http/deadline_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace mcp_http {
namespace {

using Clock = DeadlineStream::Clock;

// For 1 MiB this gives 5 s + 1 s = 6 s; for 512 KiB, 5.5 s.
Clock::duration time_for(std::size_t bytes) {
  return kRequestTime + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(bytes) / static_cast<double>(kReadBytesPerSecond)));
}

// An address of another family gives an empty ip and leaves port as it was.
void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

DeadlineStream::DeadlineStream(socket_t sock) : sock_(sock), started_(Clock::now()) {}

Clock::time_point DeadlineStream::read_deadline() const { return started_ + time_for(read_); }

bool DeadlineStream::wait_ready(short events, Clock::time_point deadline) const {
  // A cut ends reading only: the answer to a request read in full can still be written.
  const bool reading = (events & POLLIN) != 0;
  for (;;) {
    if (reading && cut_) return false;
    // Rounded up, so that a remainder of 0.4 ms still polls for 1 ms instead of counting as time
    // up.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{sock_, events, 0};
    // Steps of at most 1000 ms keep the value within int and look at cut_ again each second.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1000)));
    // The shutdown in cut also makes the socket readable, so the flag is checked once more after
    // the wake-up.
    if (ready > 0) return !(reading && cut_);
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool DeadlineStream::is_readable() const { return wait_ready(POLLIN, read_deadline()); }

bool DeadlineStream::is_writable() const { return wait_ready(POLLOUT, Clock::now() + kRequestTime); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  // ConnectionSlots looks at this flag from other threads: a connection is cut for a newcomer only
  // while it is set.
  waiting_ = true;
  const bool ready = wait_ready(POLLIN, read_deadline());
  waiting_ = false;
  if (!ready) {
    gave_up_ = true;
    return -1;
  }
  ssize_t got;
  do {
    got = ::recv(sock_, ptr, size, 0);
  } while (got < 0 && errno == EINTR);
  // Received bytes move the read deadline on. A result of 0 means the client closed its side,
  // which does not count as giving up.
  if (got > 0) read_ += static_cast<std::size_t>(got);
  return got;
}

// Sends everything under one deadline, so a client that reads slowly cannot stretch the answer out.
ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  const auto deadline = Clock::now() + time_for(size);
  std::size_t sent = 0;
  while (sent < size) {
    if (!wait_ready(POLLOUT, deadline)) return -1;
    const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
    // After EINTR or EAGAIN the loop waits for the socket again, still under the same deadline.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return -1;
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  written_ += sent;
  return static_cast<ssize_t>(sent);
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // If the system cannot name the peer, ip and port keep the caller's values.
  if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
}

socket_t DeadlineStream::socket() const { return sock_; }

// Shutting the reading side down wakes a poll that waits on it; the answer can still be written.
void DeadlineStream::cut() {
  // Set before the shutdown, so that the woken read sees the cut; otherwise recv would return 0
  // and look like a close by the client.
  cut_ = true;
  ::shutdown(sock_, SHUT_RD);
}

}  // namespace mcp_http
