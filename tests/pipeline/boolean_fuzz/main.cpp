// The boolean fuzz: runs the cases of seeds [from, to), each in a child process of its own so that a signal
// or a stall is caught, and prints one line per failure class with its count and seeds. Exit code 1 on any
// failure. With --dump DIR each failing boolean is written to DIR/seed-N.json (its operands and what went
// wrong); --replay FILE... runs such files again.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "boolean_fuzz/case_file.h"
#include "boolean_fuzz/cases.h"

namespace {

using namespace boolean_fuzz;

struct Options {
  std::uint64_t from = 0, to = 0;
  std::string dump;
  int timeLimitSeconds = 60;    // each boolean of the kernel
  int checkLimitSeconds = 300;  // each result's checks (exact corefinement of near-coincident operands is slow)
  bool verbose = false;
  std::vector<std::string> replay;
};

int usage() {
  std::cerr << "usage: boolean_fuzz FROM TO [--dump DIR] [--time-limit SECONDS] [--check-limit SECONDS] [--verbose]\n"
               "       boolean_fuzz --replay FILE...\n";
  return 2;
}

std::string dumpPath(const Options& o, std::uint64_t seed) {
  return o.dump + "/seed-" + std::to_string(seed) + ".json";
}

void send(int out, const std::string& s) {
  for (std::size_t done = 0; done < s.size();) {
    const ssize_t n = write(out, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// In the child: "kind K" first, "running" before each boolean and "checking" once the kernel returned; then
// the faults found, one "class<TAB>detail" line each, "steps N M" (booleans, those without an exact volume)
// and a line for the booleans whose result touches itself.
void runCase(const Options& o, std::uint64_t seed, int out, bool trace) {
  const Case c = generate(seed);
  send(out, "kind " + c.kind + "\n");
  Progress progress;
  progress.before = [&](const std::vector<kernel::Solid>& operands, Op op, bool all) {
    if (trace) writeCaseFile(dumpPath(o, seed), {seed, c.kind, describe(c.root), {operands, op, all, {}, {}}});
    send(out, "running\n");
  };
  progress.checking = [&] { send(out, "checking\n"); };
  std::ostringstream text;
  const Outcome outcome = evaluate(c, progress);
  std::size_t noOracle = outcome.noOracle, touching = outcome.touching;
  if (outcome.failed) {
    for (const Finding& f : outcome.failing.findings) {
      if (f.kind == kNoOracle) {
        ++noOracle;
      } else if (f.kind == kSelfTouching) {
        ++touching;
      } else {
        text << f.kind << '\t' << f.detail << '\n';
      }
    }
    if (!o.dump.empty()) writeCaseFile(dumpPath(o, seed), {seed, c.kind, describe(c.root), outcome.failing});
  }
  text << "steps " << outcome.steps << ' ' << noOracle << '\n';
  if (touching > 0) text << kSelfTouching << '\t' << touching << " booleans\n";
  send(out, text.str());
}

struct Run {
  std::string output;
  int signal = 0;
  bool stalled = false;
  int status = 0;
};

Run inChild(const Options& o, std::uint64_t seed, bool trace) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    try {
      runCase(o, seed, fds[1], trace);
    } catch (const std::exception& e) {
      const std::string line = std::string(kError) + "\toutside a boolean: " + e.what() + "\n";
      if (write(fds[1], line.data(), line.size()) < 0) _exit(3);
    }
    _exit(0);
  }
  close(fds[1]);
  Run run;
  // Each boolean has its time limit, each result's checks theirs: the clock starts again at every phase.
  const auto limitFrom = [](int seconds) { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); };
  auto deadline = limitFrom(o.timeLimitSeconds);
  std::size_t scanned = 0;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.stalled = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = run.output.find('\n', scanned)) != std::string::npos; scanned = end + 1) {
      const std::string_view line(run.output.data() + scanned, end - scanned);
      if (line == "running") deadline = limitFrom(o.timeLimitSeconds);
      if (line == "checking") deadline = limitFrom(o.checkLimitSeconds);
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!run.stalled && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

int replay(const std::vector<std::string>& files) {
  int failed = 0;
  for (const std::string& path : files) {
    const CaseFile file = readCaseFile(path);
    const Step step = runStep(file.step.operands, file.step.op, file.step.unionAll);
    std::cout << path << " (seed " << file.seed << ", " << file.kind << "):";
    bool fault = false;
    for (const Finding& f : step.findings) {
      std::cout << ' ' << f.kind << " (" << f.detail << ')';
      fault = fault || isFault(f.kind);
    }
    std::cout << (fault ? "\n" : " sound\n");
    failed += fault;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dump" && i + 1 < argc) {
      o.dump = argv[++i];
    } else if (a == "--time-limit" && i + 1 < argc) {
      o.timeLimitSeconds = std::atoi(argv[++i]);
    } else if (a == "--check-limit" && i + 1 < argc) {
      o.checkLimitSeconds = std::atoi(argv[++i]);
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--replay") {
      o.replay.assign(argv + i + 1, argv + argc);
      break;
    } else {
      positional.push_back(a);
    }
  }
  if (!o.replay.empty()) return replay(o.replay);
  if (positional.size() != 2 || o.timeLimitSeconds <= 0 || o.checkLimitSeconds <= 0) return usage();
  o.from = std::stoull(positional[0]);
  o.to = std::stoull(positional[1]);

  std::map<std::string, std::set<std::uint64_t>> failures;  // class -> seeds
  std::map<std::string, std::pair<int, int>> kinds;         // case kind -> (failed, cases)
  std::size_t steps = 0, noOracle = 0;
  for (std::uint64_t seed = o.from; seed < o.to; ++seed) {
    const Run run = inChild(o, seed, false);
    std::set<std::string> classes;
    std::string kind = "?", last;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("kind ", 0) == 0) {
        kind = line.substr(5);
      } else if (line == "running" || line == "checking") {
        last = line;
      } else if (line.rfind("steps ", 0) == 0) {
        std::istringstream f(line.substr(6));
        std::size_t s = 0, n = 0;
        f >> s >> n;
        steps += s;
        noOracle += n;
      } else {
        classes.insert(line.substr(0, line.find('\t')));
        if (o.verbose) std::cerr << "seed " << seed << ": " << line << '\n';
      }
    }
    if (run.stalled) classes.insert(last == "checking" ? kChecksStall : kStall);
    if (run.signal != 0) classes.insert(last == "checking" ? kChecksSignal : kSignal);
    if (run.status != 0) classes.insert(kError);
    if ((run.stalled || run.signal != 0) && !o.dump.empty()) {
      // Again, writing each boolean's operands before it runs: the last one written is the culprit.
      inChild(o, seed, true);
    }
    if (o.verbose && (run.stalled || run.signal != 0)) {
      std::cerr << "seed " << seed << ": " << (run.stalled ? "stall while " + last : strsignal(run.signal)) << '\n';
    }
    for (const std::string& c : classes) failures[c].insert(seed);
    auto& k = kinds[kind];
    k.first += std::any_of(classes.begin(), classes.end(), isFault);
    ++k.second;
  }

  std::cout << "seeds " << o.from << " to " << o.to << ": " << (o.to - o.from) << " cases, " << steps << " booleans, "
            << noOracle << " without an exact volume\n";
  for (const auto& [name, seeds] : failures) {
    std::cout << name << ": " << seeds.size() << " seeds:";
    for (std::uint64_t s : seeds) std::cout << ' ' << s;
    std::cout << '\n';
  }
  std::cout << "failed cases by kind:";
  for (const auto& [name, k] : kinds) std::cout << ' ' << name << ' ' << k.first << '/' << k.second;
  std::cout << '\n';
  return std::any_of(failures.begin(), failures.end(), [](const auto& f) { return isFault(f.first); }) ? 1 : 0;
}
