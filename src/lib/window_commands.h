#pragma once

#include <string>

#include "ramu_android/ramu_android.h"
#include "shell/application.h"

// The small commands the dispatcher runs itself, on the main thread.
namespace host {

// Switches the calling window into or out of fullscreen.
shell::CommandResult set_app_fullscreen(const shell::AppHandle& app, const std::string& window, bool enable);

// Mobile window controls: the desktop only needs the state to be managed and changes nothing.
shell::CommandResult android_app_to_background(const shell::Managed<ramu_android::RamuAndroid>& state);
shell::CommandResult android_toggle_split_screen(const shell::Managed<ramu_android::RamuAndroid>& state);

// Whether closing the calling window asks first: while the page's autosave fails, a close would lose work.
shell::CommandResult ramu_set_close_guard(const shell::AppHandle& app, const std::string& window, bool guard);

// The file waiting for the calling window, or null.
shell::CommandResult ramu_take_opened_file(const shell::AppHandle& app, const std::string& window);

}  // namespace host
