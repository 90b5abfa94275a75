#pragma once
// The commands `torvane_probe` and `torvane_run`: the shipped geometry tool "resources/torvane-cli".
// Each blocks until the tool has finished; run them off the user-interface thread.

#include <string>

#include "torvane/tool_runner.h"

namespace torvane {

inline constexpr const char* kToolPath = "resources/torvane-cli";

// The tool's answer to "probe" with the input "{}".
tools::ToolRun torvane_probe(const tools::ToolApp& app);

// The tool run with op as its one argument and payloadJson, byte for byte, on its standard input.
tools::ToolRun torvane_run(const tools::ToolApp& app, const std::string& op, const std::string& payloadJson);

}  // namespace torvane
