#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

// The page's alert, confirm and prompt dialogs as dialogs of the window that shows the page, titled as that
// window is (WebKit's own carry "JavaScript - " and the page's address); a page leaving asks WebKit's way.
void show_script_dialogs_in(GtkWindow* window, WebKitWebView* view);

}  // namespace shell
