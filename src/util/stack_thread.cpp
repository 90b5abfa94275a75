/*
 * Runs a job on a pthread whose stack size the caller picks, blocking until it ends. That wait
 * lets the job be passed by address instead of copied.
 */
#include "util/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace util {
namespace {

void* thread_main(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

std::optional<std::string> run_on_stack_thread(std::size_t stack_bytes, const std::string& name,
                                               const std::function<void()>& job) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::string(std::strerror(rc));
  // These calls return their error code instead of setting errno; a refused stack size skips the
  // creation but still reaches the destroy.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &thread_main, const_cast<std::function<void()>*>(&job));
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::string(std::strerror(rc));
  pthread_setname_np(thread, name.substr(0, 15).c_str());  // the kernel keeps 15 characters
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace util
