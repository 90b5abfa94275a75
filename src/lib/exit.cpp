#include "lib/exit.h"

#include "lib/mcp_commands.h"

namespace host {

void on_run_event(const shell::AppHandle& app, shell::RunEvent event) {
  if (event == shell::RunEvent::ExitRequested) stop_mcp(app);
}

}  // namespace host
