#pragma once

#include <optional>
#include <string>

#include "shell/builder.h"

namespace ramu_android {

// The handle of the mobile platform's plug-in. The desktop has no such plug-in, so none is ever made here.
struct MobileHandle {};

// Managed state of the "ramuandroid" plug-in.
struct RamuAndroid {
  std::optional<MobileHandle> handle;
};

inline constexpr const char* kNotRegistered = "RamuAndroidPlugin nicht registriert";

// The plug-in "ramuandroid": no commands of its own; its setup manages RamuAndroid unless one is managed.
shell::Plugin ramu_android_init();

// A copy of the mobile handle, taken under the state's lock.
std::optional<MobileHandle> ramu_android_handle(const shell::AppHandle& app);

// Copies the file src to the address dest through the mobile plug-in; answers the bytes copied.
shell::CommandResult android_copy_file_to_uri(const shell::AppHandle& app, const std::string& src,
                                              const std::string& dest);

// A file handed to the app by the mobile system; the desktop has none.
shell::CommandResult ramu_android_take_opened_file(const shell::AppHandle& app);

}  // namespace ramu_android
