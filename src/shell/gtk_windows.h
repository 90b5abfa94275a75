#pragma once

#include <gtk/gtk.h>

#include <string>

namespace shell {

// The GTK window of a label in the running application, or nullptr. Main thread only.
GtkWindow* gtk_window_by_label(const std::string& label);

}  // namespace shell
