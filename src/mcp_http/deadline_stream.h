#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace mcp_http {

// A request must arrive whole within this time plus one second for each kReadBytesPerSecond it brings, counted
// from the connection's start; each write of the answer gets the same time for its size.
inline constexpr std::chrono::seconds kRequestTime{5};
inline constexpr std::size_t kReadBytesPerSecond = 1u << 20;

// One accepted connection as the HTTP library reads and writes it. Unlike a per-read time-out, its deadline
// covers the whole request, so a client that sends a byte now and then cannot keep its connection for long.
class DeadlineStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DeadlineStream(socket_t sock);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override;

  // Ends a read under way and refuses every later one; safe from another thread while the stream lives.
  void cut();

  Clock::time_point started() const { return started_; }
  // True while a read waits for the client to send more.
  bool waiting_for_client() const { return waiting_; }
  // True once a read failed because the deadline passed or the connection was cut.
  bool gave_up_reading() const { return gave_up_; }
  std::size_t bytes_written() const { return written_; }

 private:
  Clock::time_point read_deadline() const;
  // Waits until the socket is ready for `events` or the time is up; false on time-out, cut or error.
  bool wait_ready(short events, Clock::time_point deadline) const;

  socket_t sock_;
  Clock::time_point started_;
  std::size_t read_ = 0;
  std::size_t written_ = 0;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> cut_{false};
  bool gave_up_ = false;
};

}  // namespace mcp_http
