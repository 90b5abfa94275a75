#pragma once

#include <chrono>
#include <cstddef>

#include <httplib.h>

#include "mcp_http/connection_slots.h"

namespace mcp_http {

// Closes the socket in the programs this process starts, so that none of them holds the endpoint open.
void close_on_exec(socket_t sock);

// The HTTP server of the endpoint: each connection is read with a deadline over its whole request
// (DeadlineStream) in one of a fixed number of slots (ConnectionSlots). A client that finds no slot gets 503
// with Retry-After at once; one that does not send its request in time gets 408.
class EndpointServer : public httplib::Server {
 public:
  EndpointServer(std::size_t slots, std::chrono::milliseconds patience) : slots_(slots, patience) {}

  // The library listens with a backlog of 5, so that a burst of clients waits for retransmitted handshakes
  // (seconds apiece) instead of for an answer; after a bind, this lets the kernel queue as many as it allows.
  void widen_backlog();

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionSlots slots_;
};

}  // namespace mcp_http
