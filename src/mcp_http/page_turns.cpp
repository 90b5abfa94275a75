#include "mcp_http/page_turns.h"

#include <algorithm>

namespace mcp_http {

PageTurns::Turn::Turn(PageTurns& turns, std::chrono::milliseconds patience)
    : turns_(turns), held_(turns.take(patience)) {}

PageTurns::Turn::~Turn() {
  if (held_) turns_.give_back();
}

bool PageTurns::take(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_.size() >= capacity_) return false;
  const std::uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  const bool mine = freed_.wait_for(lock, patience, [&] { return !busy_ && waiting_.front() == ticket; });
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
  if (mine) busy_ = true;
  // The one behind may be next now, whether this one took its turn or gave up waiting.
  freed_.notify_all();
  return mine;
}

void PageTurns::give_back() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
  }
  freed_.notify_all();
}

}  // namespace mcp_http
