#pragma once

#include <webkit2/webkit2.h>

namespace shell {

// SIGTERM, SIGINT and SIGHUP quit the application through the main loop, as closing the last window does,
// instead of ending the process: each page first runs its step before closing (within the bound of flush_pages).
void quit_on_signals();

// Ends the run the way closing the last window does, once every page has run its step before closing (or the
// bound has passed); a second call while that goes on does nothing. Main thread only.
void quit_application();

// Drops the web context and turns the main loop until WebKit's network process has ended: it writes local storage
// out once its connection to this process is gone, and whoever ends the rest of the process group after this
// process has gone would cut that short.
void release_web_context(WebKitWebContext* web);

}  // namespace shell
