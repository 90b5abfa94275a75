#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mcp_http {

struct ReplySlot;

// Sending end of a channel with room for one reply text. Dropping it unsent tells the receiver that no
// reply will come.
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplySlot> slot);
  ReplySender(ReplySender&& other) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept;
  ~ReplySender();

  // Puts the text into the empty slot without waiting; false when the receiving end is gone.
  bool send(std::string text);

 private:
  void release() noexcept;
  std::shared_ptr<ReplySlot> slot_;
};

class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<ReplySlot> slot);
  ReplyReceiver(ReplyReceiver&& other) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) = delete;
  ~ReplyReceiver();

  // Waits once: the reply, or nothing when the time runs out or the sender is dropped without sending.
  std::optional<std::string> wait_for(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<ReplySlot> slot_;
};

std::pair<ReplySender, ReplyReceiver> make_reply_channel();

}  // namespace mcp_http
