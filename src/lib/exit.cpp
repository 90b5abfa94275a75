#include "lib/exit.h"

#include "mcp/runtime.h"

namespace host {

void on_run_event(const shell::AppHandle& app, shell::RunEvent event) {
  if (event == shell::RunEvent::ExitRequested) mcp::stop_mcp_server(app);
}

}  // namespace host
