#pragma once

#include <string>

#include "shell/application.h"

namespace host {

// Every page load of every window: injects the page script; a finished load marks the window ready for opened
// files and hands over the one waiting for it.
void page_load_hook(const shell::AppHandle& app, const std::string& label, shell::PageLoad event);

}  // namespace host
