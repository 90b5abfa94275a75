#pragma once

#include "bundle/app_context.h"

namespace shell {

// The scheme and host under which the page and its files are served from the asset table.
// Local storage belongs to this origin: it must never change between releases.
inline constexpr const char* kAppScheme = "ramu3d";
inline constexpr const char* kAppOrigin = "ramu3d://localhost";

// Creates the configured windows and runs the GTK event loop; returns the process status.
int run_application(const bundle::AppContext& context, int argc, char** argv);

}  // namespace shell
