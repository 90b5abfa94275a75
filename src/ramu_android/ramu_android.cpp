/*
 * Builds a plug-in whose setup stores a RamuAndroid among the app's states, where the handle
 * lookup finds it later. The copy command depends on that lookup; the command for an opened file
 * does not consult it.
 */
#include "ramu_android/ramu_android.h"

namespace ramu_android {

shell::Plugin ramu_android_init() {
  shell::Plugin plugin{"ramuandroid", {}, {}, {}};
  plugin.setup = [](const shell::AppHandle& app, const shell::Json&) -> shell::Status {
    app->states.manage(RamuAndroid{});
    return std::nullopt;
  };
  return plugin;
}

// Gives nothing when setup has not stored the state, so the copy command then fails with
// kNotRegistered.
std::optional<MobileHandle> ramu_android_handle(const shell::AppHandle& app) {
  auto state = app->states.find<RamuAndroid>();
  if (!state) return std::nullopt;
  return shell::Locked<RamuAndroid>(std::move(state))->handle;
}

shell::CommandResult android_copy_file_to_uri(const shell::AppHandle& app, const std::string&, const std::string&) {
  if (!ramu_android_handle(app)) return shell::failure(kNotRegistered);
  // Only a mobile build holds a handle, and its copy is the mobile plug-in's work.
  return shell::success(0);
}

shell::CommandResult ramu_android_take_opened_file(const shell::AppHandle&) { return shell::success(); }

}  // namespace ramu_android
