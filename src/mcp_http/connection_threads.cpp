/*
 * Runs connections on detached threads up to a limit and queues the rest. A thread that finishes
 * takes the next queued connection itself, so with a limit of 2 the third starts when either of
 * the first two ends.
 */
#include "mcp_http/connection_threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace mcp_http {

struct ConnectionThreads::Shared {
  std::mutex mutex;
  std::condition_variable all_done;
  std::deque<std::function<void()>> waiting;
  std::size_t running = 0;
  // Must be at least 1: a queued connection is started only by a thread already running.
  std::size_t max_threads;
};

namespace {

// Serves its connection, then the waiting ones, and ends when none is left.
void serve_connections(const std::shared_ptr<ConnectionThreads::Shared>& shared, std::function<void()> connection) {
  for (;;) {
    connection();
    std::lock_guard<std::mutex> lock(shared->mutex);
    // Checked and counted down under the lock enqueue takes, so no connection can be queued behind
    // the last thread as it leaves.
    if (shared->waiting.empty()) {
      if (--shared->running == 0) shared->all_done.notify_all();
      return;
    }
    connection = std::move(shared->waiting.front());
    shared->waiting.pop_front();
  }
}

}  // namespace

ConnectionThreads::ConnectionThreads(std::size_t max_threads) : shared_(std::make_shared<Shared>()) {
  shared_->max_threads = max_threads;
}

void ConnectionThreads::enqueue(std::function<void()> connection) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->running >= shared_->max_threads) {
    shared_->waiting.push_back(std::move(connection));
    return;
  }
  ++shared_->running;
  std::thread(serve_connections, shared_, std::move(connection)).detach();
}

void ConnectionThreads::shutdown() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // Threads leave only on an empty queue, so a count of 0 means the queued connections are served
  // too.
  shared_->all_done.wait(lock, [this] { return shared_->running == 0; });
}

}  // namespace mcp_http
