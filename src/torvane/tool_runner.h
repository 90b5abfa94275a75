#pragma once
// Runs a command-line tool shipped beside the program: one argument, a JSON payload on standard input,
// its standard output back, under a time limit.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tools {

// Where tools are looked for: below the program's resource folder first, then below the fallback folder.
struct ToolApp {
  std::optional<std::filesystem::path> resource_dir;
  std::filesystem::path fallback_dir;
};

// The running program's: the folder of its executable, and the fallback folder fixed at build time.
ToolApp app_tool_location();

struct RunLimits {
  std::chrono::milliseconds time_limit{std::chrono::seconds(600)};
  std::chrono::milliseconds poll_interval{25};
};

// The tool's standard output (unchanged), or the German error text of what went wrong.
struct ToolRun {
  std::optional<std::string> output;
  std::string error;
};

// Throws std::system_error when a reader thread cannot be started; the caller reports that as a task
// failure.
ToolRun run_resource_tool(const ToolApp& app, const std::string& tool_rel_path, const std::string& mode,
                          const std::string& stdin_payload, const RunLimits& limits = {});

}  // namespace tools
