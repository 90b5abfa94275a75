#pragma once
// The commands `occt_probe` and `occt_run`: the tool "resources/occt-cli", answered like their torvane
// twins. Each blocks until the tool has finished; run them off the user-interface thread.

#include <string>

#include "torvane/tool_runner.h"

namespace occt {

inline constexpr const char* kToolPath = "resources/occt-cli";

tools::ToolRun occt_probe(const tools::ToolApp& app);
tools::ToolRun occt_run(const tools::ToolApp& app, const std::string& op, const std::string& payloadJson);

}  // namespace occt
