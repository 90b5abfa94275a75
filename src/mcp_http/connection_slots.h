#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

#include "mcp_http/deadline_stream.h"

namespace mcp_http {

// The connections the endpoint serves at once. When every slot is taken, a new client gets the slot of the
// connection that has waited longest for its own client to send (begun at least `patience` ago), which is cut;
// so clients that send slowly cannot lock a prompt one out. Without such a connection the new one is refused.
class ConnectionSlots {
 public:
  ConnectionSlots(std::size_t count, std::chrono::milliseconds patience) : count_(count), patience_(patience) {}

  // Holds a slot for one connection while it lives; false when none could be had.
  class Lease {
   public:
    Lease(ConnectionSlots& slots, DeadlineStream& connection);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    explicit operator bool() const { return held_; }

   private:
    ConnectionSlots& slots_;
    DeadlineStream& connection_;
    bool held_;
  };

 private:
  bool take(DeadlineStream& connection);
  void give_back(DeadlineStream& connection);

  std::mutex mutex_;
  std::vector<DeadlineStream*> held_;
  std::size_t count_;
  std::chrono::milliseconds patience_;
};

}  // namespace mcp_http
