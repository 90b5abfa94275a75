/*
 * Ties the program's end to the MCP endpoint and the page's autosave.
 */
#include "lib/exit.h"

#include "lib/mcp_commands.h"

namespace host {

// Answers what flush returns, or null on a page without that function, so it can run on any page.
const char* const kBeforeClosePage =
    "var autosave = window.RAMU3Daddons && window.RAMU3Daddons.UI_rememberfile;"
    "return autosave && typeof autosave.flush === 'function' ? autosave.flush() : null;";

void on_run_event(const shell::AppHandle& app, shell::RunEvent event) {
  if (event == shell::RunEvent::ExitRequested) stop_mcp(app);
}

}  // namespace host
