#pragma once
// Runs a command-line tool shipped beside the program: one argument, a JSON payload on standard input,
// its standard output back, under a time limit and a limit of its address space.

#include <chrono>
#include <cstdint>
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

// The address space a tool may take: above the peak of the largest builds the document's bounds allow (a
// boolean of 4,000,000 triangles, an imported mesh as large, about 3 GB on 15 cores, where each core's
// thread reserves its own heap and stack), so that only a fault in the tool reaches it.
std::uint64_t default_tool_memory();

struct RunLimits {
  std::chrono::milliseconds time_limit{std::chrono::seconds(600)};
  std::uint64_t memory_bytes = default_tool_memory();
};

// The tool's standard output (unchanged), or the German error text of what went wrong.
struct ToolRun {
  std::optional<std::string> output;
  std::string error;
};

// Throws std::system_error when a reader or watching thread cannot be started; the caller reports that as a task
// failure.
ToolRun run_resource_tool(const ToolApp& app, const std::string& tool_rel_path, const std::string& mode,
                          const std::string& stdin_payload, const RunLimits& limits = {});

}  // namespace tools
