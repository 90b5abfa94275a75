/*
 * Carries one text from a sending end to a receiving end through a slot both share. Each end marks
 * itself gone under the slot's mutex, and the single wait ends on a text, on the sender's
 * departure or on the time limit.
 */
#include "mcp_http/reply_channel.h"

#include <condition_variable>
#include <mutex>

namespace mcp_http {

struct ReplySlot {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> text;
  bool sender_alive = true;
  bool receiver_alive = true;
};

ReplySender::ReplySender(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
  if (this != &other) {
    // The receiver of the old channel must be woken now; merely overwriting the pointer would
    // leave it waiting for its full time limit.
    release();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

ReplySender::~ReplySender() { release(); }

void ReplySender::release() noexcept {
  // A sender that was moved from holds no slot, so its destruction does not report the channel as
  // dropped.
  if (!slot_) return;
  {
    std::lock_guard<std::mutex> lock(slot_->mutex);
    slot_->sender_alive = false;
  }
  slot_->changed.notify_all();
  slot_.reset();
}

bool ReplySender::send(std::string text) {
  if (!slot_) return false;
  {
    std::lock_guard<std::mutex> lock(slot_->mutex);
    if (!slot_->receiver_alive || slot_->text) return false;
    slot_->text = std::move(text);
  }
  slot_->changed.notify_all();
  return true;
}

ReplyReceiver::ReplyReceiver(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}

ReplyReceiver::~ReplyReceiver() {
  if (!slot_) return;
  std::lock_guard<std::mutex> lock(slot_->mutex);
  slot_->receiver_alive = false;
}

std::optional<std::string> ReplyReceiver::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(slot_->mutex);
  slot_->changed.wait_for(lock, timeout, [&] { return slot_->text.has_value() || !slot_->sender_alive; });
  // One wait per channel: a reply after it must fail, since the caller has already answered without it.
  slot_->receiver_alive = false;
  // The slot is read whatever ended the wait, so a text sent just before the sender went is still
  // returned.
  return std::exchange(slot_->text, std::nullopt);
}

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

}  // namespace mcp_http
