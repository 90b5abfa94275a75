#include "shell/reply.h"

#include <atomic>

#include "shell/messages.h"

namespace shell {

struct Reply::Channel {
  Sink sink;
  std::atomic<bool> settled{false};

  void send(bool ok, const std::string& text, const Bytes& bytes = nullptr) {
    if (!settled.exchange(true)) sink(ok, text, bytes);
  }
  ~Channel() { send(false, kReplyDropped); }
};

Reply::Reply(Sink sink) : channel_(std::make_shared<Channel>()) { channel_->sink = std::move(sink); }

void Reply::settle(const CommandResult& result) const {
  if (!result.ok) return reject(result.error);
  if (result.bytes) return channel_->send(true, std::string(), result.bytes);
  // Texts from files and paths may hold bytes that are not UTF-8; they must not break the answer.
  channel_->send(true, result.value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Reply::reject(const std::string& error) const { channel_->send(false, error); }

}  // namespace shell
