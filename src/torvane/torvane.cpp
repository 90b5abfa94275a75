/*
 * Hands each command to the shared tool runner and puts a start-trace entry before and after the
 * blocking run. The result is passed on unchanged, so a run that returns an error is also traced
 * as answered.
 */
#include "torvane/torvane.h"

#include "util/start_trace.h"

namespace torvane {

tools::ToolRun torvane_probe(const tools::ToolApp& app) {
  util::start_trace("probe started");
  tools::ToolRun run = tools::run_resource_tool(app, kToolPath, "probe", "{}");
  util::start_trace("probe answered");
  return run;
}

tools::ToolRun torvane_run(const tools::ToolApp& app, const std::string& op, const std::string& payloadJson) {
  util::start_trace("tool started " + op);
  tools::ToolRun run = tools::run_resource_tool(app, kToolPath, op, payloadJson);
  util::start_trace("tool answered " + op);
  return run;
}

}  // namespace torvane
