/*
 * Both calls pass the same tool path to the shared runner; a probe sends an empty JSON object.
 */
#include "occt/occt.h"

namespace occt {

tools::ToolRun occt_probe(const tools::ToolApp& app) { return tools::run_resource_tool(app, kToolPath, "probe", "{}"); }

tools::ToolRun occt_run(const tools::ToolApp& app, const std::string& op, const std::string& payloadJson) {
  return tools::run_resource_tool(app, kToolPath, op, payloadJson);
}

}  // namespace occt
