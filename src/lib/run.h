#pragma once

namespace host {

// Assembles the desktop application and runs its event loop; returns the process status.
int run(int argc, char** argv);

}  // namespace host
