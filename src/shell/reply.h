#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/command_result.h"

namespace shell {

// The channel back to the page's promise. It settles exactly once, from any thread; later settlements are
// ignored, and a reply dropped unsettled rejects so that no page promise hangs.
class Reply {
 public:
  // sink(true, JSON text, null) and sink(true, "", bytes) resolve, sink(false, error text, null) rejects.
  using Sink = std::function<void(bool ok, const std::string& text, const Bytes& bytes)>;

  explicit Reply(Sink sink);

  void settle(const CommandResult& result) const;
  void reject(const std::string& error) const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

}  // namespace shell
