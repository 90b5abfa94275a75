#pragma once

#include <string_view>

#include "shell/application.h"

namespace update {

// True when the program runs from the Windows store's folder of app packages ("windowsapps" in any letter case).
bool is_store_installation(std::string_view executable_path);

// Body of the update thread: waits 3 s, then runs the update task to its end.
void startup_update_thread(shell::AppHandle app);

// For tests that must know the update will do nothing more: notes that no update thread was started.
void note_update_not_started();

// Checks once for a newer signed package and installs it; every failure is dropped without a trace.
void auto_update_task(shell::AppHandle app);

}  // namespace update
