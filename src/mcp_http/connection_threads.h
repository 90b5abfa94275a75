#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <httplib.h>

namespace mcp_http {

// The server's task queue: every accepted connection is read on a thread of its own, so a client that sends
// nothing holds up only itself. At most max_threads run at once; further connections wait for a free one.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::size_t max_threads);

  void enqueue(std::function<void()> connection) override;

  // Waits until every connection has been served.
  void shutdown() override;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;  // also held by each thread, which may still unlock it after shutdown
};

}  // namespace mcp_http
