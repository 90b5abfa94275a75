#include "kernel/parallel.h"

#include <algorithm>
#include <atomic>

namespace kernel {
namespace {

std::atomic<std::size_t> threadLimit{0};

}  // namespace

void limitThreads(std::size_t count) { threadLimit = count; }

void forEachRange(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& job) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t ranges = (count + grain - 1) / grain;
  if (ranges == 1) return job(0, count);
  forEachIndex(ranges, [&](std::size_t i) { job(i * grain, std::min(count, (i + 1) * grain)); });
}

}  // namespace kernel

#ifdef __EMSCRIPTEN__

namespace kernel {

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job) {
  for (std::size_t i = 0; i < count; ++i) job(i);
}

}  // namespace kernel

#else

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <new>
#include <mutex>
#include <thread>

namespace kernel {
namespace {

// The cores this process may run on (a job held to two cores sees two, not the machine's count).
std::size_t usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One call's jobs, taken one index at a time by the caller and by the pool's threads that join it.
struct Batch {
  const std::function<void(std::size_t)>& job;
  std::size_t count;
  std::atomic<std::size_t> next{0};
  std::size_t seats;       // threads that may still join (guarded by the pool's lock)
  std::size_t inside = 0;  // threads of the pool working on it (likewise)
  std::exception_ptr failure;
  std::mutex failure_lock;

  Batch(const std::function<void(std::size_t)>& job, std::size_t count, std::size_t seats)
      : job(job), count(count), seats(seats) {}

  void work() {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        job(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  }
};

// Threads started once, one per core but the caller's, that join the batches offered to them while idle; a
// call finds them busy with the calls around it, and then does its own jobs itself. A caller whose own jobs
// are taken while others' threads still work on its batch joins other batches meanwhile.
class Pool {
 public:
  void run(Batch& batch) {
    if (started_.load() && idle_.load() == 0) return batch.work();
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (!started_) start();
      offered_.push_back(&batch);
    }
    changed_.notify_all();
    batch.work();
    std::unique_lock<std::mutex> hold(lock_);
    offered_.erase(std::remove(offered_.begin(), offered_.end(), &batch), offered_.end());
    while (batch.inside > 0) {
      if (offered_.empty()) {
        ++idle_;
        changed_.wait(hold, [&] { return batch.inside == 0 || !offered_.empty(); });
        --idle_;
        continue;
      }
      join(hold);
    }
  }

  // A child process holds none of its parent's threads: it starts its own.
  void forked() { new (this) Pool(); }
  std::mutex& lock() { return lock_; }

 private:
  void start() {
    started_ = true;
    for (std::size_t t = 1; t < usableCores(); ++t) std::thread([this] { serve(); }).detach();
  }

  void serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      ++idle_;
      changed_.wait(hold, [&] { return !offered_.empty(); });
      --idle_;
      join(hold);
    }
  }

  // Works on the first batch offered, with the lock held on entry and on return.
  void join(std::unique_lock<std::mutex>& hold) {
    Batch& batch = *offered_.front();
    if (--batch.seats == 0) offered_.pop_front();
    ++batch.inside;
    hold.unlock();
    batch.work();
    hold.lock();
    if (--batch.inside == 0) changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;  // a batch offered, or the last thread out of one
  std::deque<Batch*> offered_;
  std::atomic<bool> started_{false};
  std::atomic<std::size_t> idle_{0};  // threads waiting for a batch
};

// Never destroyed: its threads outlive every static object.
Pool& pool() {
  static Pool* const shared = [] {
    Pool* p = new Pool();
    pthread_atfork([] { pool().lock().lock(); }, [] { pool().lock().unlock(); }, [] { pool().forked(); });
    return p;
  }();
  return *shared;
}

}  // namespace

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& job) {
  const std::size_t limit = threadLimit.load(), cores = usableCores();
  const std::size_t threads = std::min({count, limit == 0 ? cores : std::min(limit, cores)});
  Batch batch(job, count, threads > 1 ? threads - 1 : 0);
  if (batch.seats == 0) {
    batch.work();
  } else {
    pool().run(batch);
  }
  if (batch.failure) std::rethrow_exception(batch.failure);
}

}  // namespace kernel

#endif
