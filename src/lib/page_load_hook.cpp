/*
 * Passes page-load events on to the window's script injection and, once finished, to the
 * opened-file handling.
 */
#include "lib/page_load_hook.h"

#include "bundle/host_embeds.h"
#include "files/opened_file.h"

namespace host {

void page_load_hook(const shell::AppHandle& app, const std::string& label, shell::PageLoad event) {
  app->windows.eval(label, bundle::kInjectedPageScript);
  if (event == shell::PageLoad::Finished) files::mark_window_ready(app, label);
}

}  // namespace host
