/*
 * Carries out window commands by passing them to the shell's windows or to the opened-file state.
 * An error text from the shell becomes a failed command result; otherwise the command succeeds.
 */
#include "lib/window_commands.h"

#include "files/messages.h"
#include "files/opened_file.h"

namespace host {

shell::CommandResult set_app_fullscreen(const shell::AppHandle& app, const std::string& window, bool enable) {
  // A window in fullscreen gets one more request to leave it first: a single one does not always bring it back.
  if (!enable && app->windows.is_fullscreen(window).value_or(false)) {
    if (auto error = app->windows.set_fullscreen(window, false)) return shell::failure(*error);
  }
  if (auto error = app->windows.set_fullscreen(window, enable)) return shell::failure(*error);
  return shell::success();
}

shell::CommandResult android_app_to_background(const shell::Managed<ramu_android::RamuAndroid>&) {
  return shell::success();
}

shell::CommandResult android_toggle_split_screen(const shell::Managed<ramu_android::RamuAndroid>&) {
  // The value false tells the page that no split screen was switched on.
  return shell::success(false);
}

shell::CommandResult ramu_set_close_guard(const shell::AppHandle& app, const std::string& window, bool guard) {
  // With the guard off, an empty optional replaces the question set earlier.
  auto question = guard ? std::optional<std::string>(files::kAutosaveCloseQuestion) : std::nullopt;
  if (auto error = app->windows.set_close_question(window, std::move(question))) return shell::failure(*error);
  return shell::success();
}

shell::CommandResult ramu_take_opened_file(const shell::AppHandle& app, const std::string& window) {
  return shell::success(files::take_opened_file(app, window));
}

}  // namespace host
