/*
 * Shares a fixed number of slots among connections, under one mutex. A Lease takes a slot when
 * built and returns it when destroyed, so it must end before its stream does: the list holds plain
 * pointers.
 */
#include "mcp_http/connection_slots.h"

#include <algorithm>

namespace mcp_http {

ConnectionSlots::Lease::Lease(ConnectionSlots& slots, DeadlineStream& connection)
    : slots_(slots), connection_(connection), held_(slots.take(connection)) {}

ConnectionSlots::Lease::~Lease() {
  if (held_) slots_.give_back(connection_);
}

bool ConnectionSlots::take(DeadlineStream& connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_.size() < count_) {
    held_.push_back(&connection);
    return true;
  }
  const auto slow_since = DeadlineStream::Clock::now() - patience_;
  DeadlineStream** oldest = nullptr;
  for (auto& held : held_) {
    // With a patience of 2 s, a connection begun 3 s ago can be cut while it waits for its client,
    // one begun 1 s ago cannot.
    if (held->waiting_for_client() && held->started() <= slow_since && (!oldest || held->started() < (*oldest)->started())) {
      oldest = &held;
    }
  }
  if (!oldest) return false;
  // The cut connection gives nothing back: its slot is the new one's from here on.
  (*oldest)->cut();
  *oldest = &connection;
  return true;
}

void ConnectionSlots::give_back(DeadlineStream& connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A cut connection is no longer in the list, so its lease finds nothing to erase.
  const auto place = std::find(held_.begin(), held_.end(), &connection);
  if (place != held_.end()) held_.erase(place);
}

}  // namespace mcp_http
