#include "torvane/tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

#include "torvane/messages.h"
#include "util/message.h"
#include "util/start_trace.h"
#include "util/utf8.h"

extern char** environ;

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string os_error(int code) {
  char buffer[256];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return util::fill(messages::kOsError, {text, std::to_string(code)});
}

ToolRun failure(std::string error) { return {std::nullopt, std::move(error)}; }

// Closes on destruction unless released.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Close-on-exec, so that tools started at the same time by other runs do not hold these ends open.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = Fd(fds[0]);
  write_end = Fd(fds[1]);
  return true;
}

std::optional<fs::path> find_tool(const ToolApp& app, const std::string& tool_rel_path) {
  std::error_code ec;
  if (app.resource_dir) {
    const fs::path candidate = *app.resource_dir / tool_rel_path;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  const fs::path candidate = app.fallback_dir / tool_rel_path;
  if (fs::is_regular_file(candidate, ec)) return candidate;
  return std::nullopt;
}

// Reads the stream to its end on a thread of its own; the thread is never joined, its buffer arrives
// through the future. A read error ends it quietly with what was read so far.
std::future<std::string> start_reader(Fd fd) {
  std::promise<std::string> promise;
  std::future<std::string> result = promise.get_future();
  std::thread([fd = std::move(fd), promise = std::move(promise)]() mutable {
    std::string bytes;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
      if (n > 0) {
        bytes.append(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    fd.reset();
    promise.set_value(std::move(bytes));
  }).detach();
  return result;
}

std::string take(std::future<std::string>& reader) {
  try {
    return reader.get();
  } catch (const std::exception&) {
    return {};
  }
}

// Writes everything with SIGPIPE held back for this thread, so a tool that has gone away yields EPIPE
// instead of ending the program. Returns 0 or the error code.
int write_all(int fd, const std::string& bytes) {
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  int error = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (error == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// Waits on a thread of its own until the child has ended, without collecting it: the run collects it once the
// future is ready, or kills it at the time limit while its pid can name no other process. The run learns of
// the end at once, not at its next look.
std::future<void> watch_end(pid_t pid) {
  std::promise<void> promise;
  std::future<void> ended = promise.get_future();
  std::thread([pid, promise = std::move(promise)]() mutable {
    siginfo_t info;
    while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    promise.set_value();
  }).detach();
  return ended;
}

// A child the run stops caring about is still collected once it ends, so it leaves no zombie behind.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child stays unreaped until the program ends; nothing else is affected.
  }
}

std::string trim(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::uint64_t default_tool_memory() {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30, kMiB = std::uint64_t{1} << 20;
  return 4 * kGiB + 128 * kMiB * std::max(1u, std::thread::hardware_concurrency());
}

ToolApp app_tool_location() {
  ToolApp app;
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) app.resource_dir = executable.parent_path();
  app.fallback_dir = RAMU_TOOL_FALLBACK_DIR;
  return app;
}

ToolRun run_resource_tool(const ToolApp& app, const std::string& tool_rel_path, const std::string& mode,
                          const std::string& stdin_payload, const RunLimits& limits) {
  const std::optional<fs::path> tool = find_tool(app, tool_rel_path);
  if (!tool) return failure(messages::kNotFound);

  Fd in_read, in_write, out_read, out_write, err_read, err_write;
  if (!make_pipe(in_read, in_write) || !make_pipe(out_read, out_write) || !make_pipe(err_read, err_write)) {
    return failure(util::fill(messages::kStartFailed, {os_error(errno)}));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
  // The tool starts with the default signal handling whatever this thread has blocked or ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_signal;
  sigemptyset(&none);
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::string path = tool->string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(mode.c_str()), nullptr};
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  in_read.reset();
  out_write.reset();
  err_write.reset();
  if (spawn_error != 0) return failure(util::fill(messages::kStartFailed, {os_error(spawn_error)}));
  // The child reads its payload before it does any work, and the payload is written only after this: the
  // limit holds for all the work. The child is not reaped yet, so its pid names no other process.
  const rlimit memory{static_cast<rlim_t>(limits.memory_bytes), static_cast<rlim_t>(limits.memory_bytes)};
  if (::prlimit(pid, RLIMIT_AS, &memory, nullptr) != 0) {
    const int error = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return failure(util::fill(messages::kStartFailed, {os_error(error)}));
  }

  std::future<std::string> out, err;
  std::future<void> ended;
  try {
    out = start_reader(std::move(out_read));
    err = start_reader(std::move(err_read));
    ended = watch_end(pid);
  } catch (...) {
    in_write.reset();
    reap_later(pid);
    throw;
  }

  util::start_trace("tool spawned " + mode);
  const int write_error = write_all(in_write.get(), stdin_payload);
  in_write.reset();
  util::start_trace("payload written " + mode);
  if (write_error != 0) {
    reap_later(pid);
    return failure(util::fill(messages::kStdinWriteFailed, {os_error(write_error)}));
  }

  if (ended.wait_for(limits.time_limit) == std::future_status::timeout) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
    return failure(util::fill(messages::kTimeout, {mode, std::to_string(seconds)}));
  }
  util::start_trace("tool ended " + mode);
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return failure(util::fill(messages::kWaitFailed, {os_error(errno)}));

  std::string stdout_bytes = take(out);
  const std::string stderr_bytes = take(err);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (const auto fault = util::utf8_fault(stdout_bytes)) return failure(util::fill(messages::kInvalidUtf8, {*fault}));
    // An answer runs to tens of MB: it is handed on, not copied.
    return {std::move(stdout_bytes), {}};
  }
  const std::string message = trim(util::utf8_lossy(stderr_bytes));
  if (!message.empty()) return failure(message);
  // A tool ended by a signal has no exit code.
  const std::string code = WIFEXITED(status) ? "Some(" + std::to_string(WEXITSTATUS(status)) + ")" : "None";
  return failure(util::fill(messages::kFailed, {mode, code}));
}

}  // namespace tools
