#include "mcp_http/page_turns.h"

#include <algorithm>

namespace mcp_http {

PageTurns::Turn::Turn(PageTurns& turns, std::chrono::milliseconds patience)
    : turns_(turns), held_(turns.take(patience)) {}

PageTurns::Turn::~Turn() {
  if (held_ && !kept_) turns_.give_back();
}

void PageTurns::Turn::handed_over(std::uint64_t id) {
  if (held_) turns_.handed_over(id);
}

void PageTurns::Turn::keep_for_late_answer(std::chrono::milliseconds patience) {
  if (!held_ || kept_) return;
  kept_ = true;
  turns_.keep(patience);
}

bool PageTurns::take(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_.size() >= capacity_) return false;
  const std::uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  const auto deadline = Clock::now() + patience;
  bool mine = false;
  for (;;) {
    const auto now = Clock::now();
    if (waiting_.front() == ticket && page_free(now)) {
      mine = true;
      break;
    }
    if (now >= deadline) break;
    // A page kept for a late answer is free again when that keep ends, without anyone telling.
    freed_.wait_until(lock, kept_until_ ? std::min(deadline, *kept_until_) : deadline);
  }
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
  if (mine) busy_ = true;
  // The one behind may be next now, whether this one took its turn or gave up waiting.
  freed_.notify_all();
  return mine;
}

bool PageTurns::page_free(Clock::time_point now) {
  if (!busy_) return true;
  if (!kept_until_ || now < *kept_until_) return false;
  free_page();
  return true;
}

void PageTurns::free_page() {
  busy_ = false;
  request_.reset();
  answer_awaited_ = false;
  kept_until_.reset();
}

void PageTurns::give_back() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_page();
  }
  freed_.notify_all();
}

void PageTurns::handed_over(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  request_ = id;
  answer_awaited_ = true;
}

void PageTurns::keep(std::chrono::milliseconds patience) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The answer may have come, or the request been dropped, between the end of the wait and now.
    if (answer_awaited_) {
      kept_until_ = Clock::now() + patience;
      return;
    }
    free_page();
  }
  freed_.notify_all();
}

void PageTurns::answered(std::uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (request_ != id) return;
    answer_awaited_ = false;
    if (!kept_until_) return;
    free_page();
  }
  freed_.notify_all();
}

void PageTurns::forget_answers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_awaited_ = false;
    if (!kept_until_) return;
    free_page();
  }
  freed_.notify_all();
}

std::size_t PageTurns::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

}  // namespace mcp_http
