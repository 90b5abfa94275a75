/*
 * Runs small shell scripts through the tool runner and checks what comes back for each way a run
 * can end: output, the tool's own error text, a message made by the runner, a memory limit or a
 * timeout. The tests write their scripts at the same relative path in a scratch folder, pass that
 * folder to the runner and read the result's output and error. Output without a value means
 * failure, while an empty output is still a success.
 */
#include "torvane/tool_runner.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tool_test_support.h"
#include "torvane/messages.h"

namespace {

using tool_test::ScratchDir;

constexpr const char* kTool = "resources/fake-cli";

// Every fake tool reads its whole input first: one that ends before the payload is written fails the run
// with the write error, which only the case testing that wants.
struct RunCase {
  const char* name;
  std::string script;
  std::string payload;
  std::optional<std::string> output;  // expected success
  std::string error;                   // expected failure otherwise
};

// The sizes used below are larger than a Linux pipe holds by default (64 KiB), so a write of this
// length can finish only while the other side reads.
std::string big(std::size_t n, char c) { return std::string(n, c); }

TEST(ToolRunner, AnswersEveryWayAToolCanEnd) {
  const std::string replacement = "\xEF\xBF\xBD";
  // Stderr becomes the error text only when the tool fails: it is trimmed, and if nothing is left
  // a message with the operation and the exit code takes its place. Broken UTF-8 is replaced in
  // stderr but refused in stdout, where the index counts bytes: after ab the cut character starts
  // at index 2.
  const RunCase cases[] = {
      {"passes one argument and the payload byte for byte", "printf '%s|%s|' \"$#\" \"$1\"; cat", "{\"a\":\"\xC3\xBC\"}\n",
       std::string("1|build|{\"a\":\"\xC3\xBC\"}\n"), ""},
      {"empty output with text on stderr is success", "cat >/dev/null; echo warning >&2", "{}", std::string(), ""},
      {"exit 2 yields the trimmed stderr", "cat >/dev/null; printf '  \\n Fehler im Werkzeug \\n\\n' >&2; exit 2", "{}", std::nullopt,
       "Fehler im Werkzeug"},
      {"exit 2 with blank stderr names mode and code", "cat >/dev/null; printf ' \\n\\t' >&2; exit 2", "{}", std::nullopt,
       "CLI build fehlgeschlagen (Exit Some(2))"},
      {"a tool ended by a signal has no exit code", "cat >/dev/null; kill -9 $$", "{}", std::nullopt,
       "CLI build fehlgeschlagen (Exit None)"},
      {"stderr that is not UTF-8 is shown with replacement characters", "cat >/dev/null; printf 'bad \\377 byte' >&2; exit 1", "{}",
       std::nullopt, "bad " + replacement + " byte"},
      {"a 0xFF byte first in stdout is refused", "cat >/dev/null; printf '\\377'", "{}", std::nullopt,
       "ungueltiges UTF-8 in stdout: invalid utf-8 sequence of 1 bytes from index 0"},
      {"stdout ending inside a character is refused", "cat >/dev/null; printf 'ab\\342\\202'", "{}", std::nullopt,
       "ungueltiges UTF-8 in stdout: incomplete utf-8 byte sequence from index 2"},
      {"much output before reading the input runs to the end", "head -c 1000000 /dev/zero | tr '\\000' a; cat >/dev/null",
       big(1 << 20, 'x'), big(1000000, 'a'), ""},
      {"a tool that closes its output is waited for until it ends", "cat >/dev/null; exec >&-; sleep 0.2; echo ended >&2; exit 4",
       "{}", std::nullopt, "ended"},
      {"a tool gone before the payload is written fails the write", "exit 0", big(4 << 20, 'x'), std::nullopt,
       "stdin-Schreibfehler: Broken pipe (os error 32)"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write_tool(kTool, c.script);
    const tools::ToolRun run = tools::run_resource_tool({dir.root(), dir.root() / "none"}, kTool, "build", c.payload);
    EXPECT_EQ(run.output, c.output);
    if (!c.output) {
      EXPECT_EQ(run.error, c.error);
    }
  }
}

// The tool's address space is limited before it reads its payload; past the limit its allocations fail and it
// ends as any failing tool does.
TEST(ToolRunner, HoldsTheToolToItsMemoryLimit) {
  constexpr std::uint64_t kMiB = 1 << 20;
  // dd takes one buffer of the block size, so bs=512M needs 512 MiB at once: too much under the
  // 256 MiB limit, but within 4096 MiB. The script turns the refusal into exit 3 with a text on
  // stderr, which the runner then reports.
  const std::string allocate = "cat >/dev/null; if dd if=/dev/zero of=/dev/null bs=512M count=1 2>/dev/null; "
                               "then echo allocated; else echo refused >&2; exit 3; fi";
  struct LimitCase {
    const char* name;
    std::string script;
    std::optional<std::uint64_t> limit;  // the runner's own without one
    std::optional<std::string> output;
    std::string error;
  };
  // The shell's ulimit -v answers in KiB, so 256 MiB shows as 256 * 1024 = 262144, and the default
  // limit in bytes is divided by 1024 to match.
  const LimitCase cases[] = {
      {"the limit is the tool's address space", "cat >/dev/null; ulimit -v", 256 * kMiB, std::string("262144\n"), ""},
      {"the runner's own limit unless another is given", "cat >/dev/null; ulimit -v", std::nullopt,
       std::to_string(tools::default_tool_memory() / 1024) + "\n", ""},
      {"an allocation past the limit fails the tool", allocate, 256 * kMiB, std::nullopt, "refused"},
      {"the same allocation within the limit succeeds", allocate, 4096 * kMiB, std::string("allocated\n"), ""},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write_tool(kTool, c.script);
    tools::RunLimits limits;
    if (c.limit) limits.memory_bytes = *c.limit;
    const tools::ToolRun run = tools::run_resource_tool({dir.root(), {}}, kTool, "build", "{}", limits);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.error, c.error);
  }
}

TEST(ToolRunner, EndsAToolThatRunsTooLong) {
  ScratchDir dir;
  // With exec the sleep takes the shell's place, so the process the runner started is itself the
  // one that runs too long.
  dir.write_tool(kTool, "exec sleep 30");
  const tools::RunLimits limits{std::chrono::seconds(1)};
  const tools::ToolRun run = tools::run_resource_tool({dir.root(), {}}, kTool, "build", "{}", limits);
  EXPECT_FALSE(run.output);
  EXPECT_EQ(run.error, "CLI Timeout: build nach 1 s abgebrochen");
}

TEST(ToolRunner, FindsTheToolAmongResourcesBeforeTheFallbackFolder) {
  ScratchDir resources, fallback;
  fallback.write_tool(kTool, "cat >/dev/null; printf fallback");
  const tools::ToolApp both{resources.root(), fallback.root()};
  EXPECT_EQ(tools::run_resource_tool(both, kTool, "probe", "{}").output, "fallback");
  EXPECT_EQ(tools::run_resource_tool({std::nullopt, fallback.root()}, kTool, "probe", "{}").output, "fallback");
  // The same app now has a copy in both folders, so the change of answer comes from the search
  // order alone.
  resources.write_tool(kTool, "cat >/dev/null; printf resources");
  EXPECT_EQ(tools::run_resource_tool(both, kTool, "probe", "{}").output, "resources");
}

TEST(ToolRunner, ReportsAMissingOrUnstartableTool) {
  ScratchDir dir;
  const tools::ToolApp app{dir.root(), dir.root() / "fallback"};
  EXPECT_EQ(tools::run_resource_tool(app, kTool, "probe", "{}").error, tools::messages::kNotFound);

  // A folder at the tool's path does not count as the tool.
  std::filesystem::create_directories(dir.root() / kTool);
  EXPECT_EQ(tools::run_resource_tool(app, kTool, "probe", "{}").error, tools::messages::kNotFound);

  std::filesystem::remove(dir.root() / kTool);
  // The file loses the execute bits that write_tool has set, so it is found and then fails to
  // start, which is a different error from a missing tool. Without any execute bit even root is
  // refused.
  const auto path = dir.write_tool(kTool, "exit 0");
  ::chmod(path.c_str(), 0644);
  EXPECT_EQ(tools::run_resource_tool(app, kTool, "probe", "{}").error,
            "CLI konnte nicht gestartet werden: Permission denied (os error 13)");
}

}  // namespace
