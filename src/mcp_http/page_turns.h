#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace mcp_http {

// The page takes the requests that may change the document one at a time, in their order of arrival; at most
// `capacity` wait for their turn, so a flood is refused at once instead of queueing for minutes.
class PageTurns {
 public:
  explicit PageTurns(std::size_t capacity) : capacity_(capacity) {}

  // The page's attention for one request while it lives; false when the queue was full or the wait ran out.
  class Turn {
   public:
    Turn(PageTurns& turns, std::chrono::milliseconds patience);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    explicit operator bool() const { return held_; }

   private:
    PageTurns& turns_;
    bool held_;
  };

 private:
  bool take(std::chrono::milliseconds patience);
  void give_back();

  std::mutex mutex_;
  std::condition_variable freed_;
  std::deque<std::uint64_t> waiting_;
  std::uint64_t next_ticket_ = 0;
  bool busy_ = false;
  std::size_t capacity_;
};

}  // namespace mcp_http
