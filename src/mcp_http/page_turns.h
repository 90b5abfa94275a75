#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace mcp_http {

// The page takes the requests that may change the document one at a time, in their order of arrival; at most
// `capacity` wait for their turn, so a flood is refused at once instead of queueing for minutes. A request the
// page did not answer in time keeps the page until its late answer comes (the page works on it still), so the
// next one is not queued behind it in the page to time out as well; after `patience` more the turn is abandoned.
class PageTurns {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PageTurns(std::size_t capacity) : capacity_(capacity) {}

  // The page's attention for one request while it lives; false when the queue was full or the wait ran out.
  class Turn {
   public:
    Turn(PageTurns& turns, std::chrono::milliseconds patience);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    explicit operator bool() const { return held_; }

    // The request with this id now is the page's.
    void handed_over(std::uint64_t id);
    // The page did not answer in time: the turn stays taken after this ends, until the page's answer to the
    // request comes or `patience` has passed.
    void keep_for_late_answer(std::chrono::milliseconds patience);

   private:
    PageTurns& turns_;
    bool held_;
    bool kept_ = false;
  };

  // The page has answered the request with this id, in time or late.
  void answered(std::uint64_t id);
  // No answer of the page is awaited any more (the endpoint stopped and dropped its requests).
  void forget_answers();
  // How many requests wait for their turn.
  std::size_t waiting();

 private:
  bool take(std::chrono::milliseconds patience);
  void give_back();
  void keep(std::chrono::milliseconds patience);
  void handed_over(std::uint64_t id);
  // True when the page is free, or kept for a late answer past its time (then that keep ends).
  bool page_free(Clock::time_point now);
  void free_page();

  std::mutex mutex_;
  std::condition_variable freed_;
  std::deque<std::uint64_t> waiting_;
  std::uint64_t next_ticket_ = 0;
  bool busy_ = false;
  std::optional<std::uint64_t> request_;  // the request the page works on
  bool answer_awaited_ = false;           // its answer has not come, nor has it been dropped
  std::optional<Clock::time_point> kept_until_;
  std::size_t capacity_;
};

}  // namespace mcp_http
