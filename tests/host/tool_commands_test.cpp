/*
 * Checks that each command wrapper starts the right tool with the right operation and payload. The
 * table cases use a fake shell tool and compare the echoed call, and one test runs the real
 * geometry tool from the build folder.
 */
#include <functional>

#include <gtest/gtest.h>

#include "occt/occt.h"
#include "tool_test_support.h"
#include "torvane/messages.h"
#include "torvane/torvane.h"

namespace {

using tool_test::ScratchDir;

struct CommandCase {
  const char* name;
  const char* tool;
  std::function<tools::ToolRun(const tools::ToolApp&)> call;
  std::string expected;  // the fake tool echoes its argument and its input
};

TEST(ToolCommands, HandTheirToolTheOperationAndThePayload) {
  const CommandCase cases[] = {
      {"torvane_probe", torvane::kToolPath, [](const auto& app) { return torvane::torvane_probe(app); }, "probe:{}"},
      {"torvane_run", torvane::kToolPath,
       [](const auto& app) { return torvane::torvane_run(app, "build", "{\"vid\":\"v1\"}"); }, "build:{\"vid\":\"v1\"}"},
      {"occt_probe", occt::kToolPath, [](const auto& app) { return occt::occt_probe(app); }, "probe:{}"},
      {"occt_run", occt::kToolPath, [](const auto& app) { return occt::occt_run(app, "step", "[1]"); }, "step:[1]"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const tools::ToolApp app{dir.root(), dir.root() / "fallback"};
    // Neither folder holds the tool yet, so the call has to fail first; this ties the later
    // success to the path in c.tool.
    EXPECT_EQ(c.call(app).error, tools::messages::kNotFound);
    // The script prints its first argument and a colon, then copies its input: step with [1] gives
    // step:[1].
    dir.write_tool(c.tool, "printf '%s:' \"$1\"; cat");
    EXPECT_EQ(c.call(app).output, c.expected);
  }
}

TEST(ToolCommands, TheShippedGeometryToolAnswersTheProbe) {
  const tools::ToolApp app{std::filesystem::path(RAMU_BUILD_DIR), {}};
  const tools::ToolRun run = torvane::torvane_probe(app);
  ASSERT_TRUE(run.output) << run.error;
  EXPECT_EQ(*run.output, "{\"ok\":true}\n");
}

}  // namespace
