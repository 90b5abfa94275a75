#pragma once

#include <optional>
#include <string>

#include "bundle/app_context.h"

namespace shell {

// The folder of a base directory by its name ("Download", "AppCache", "AppData"), or nothing for an unknown name.
std::optional<std::string> base_directory(const bundle::AppConfig& config, const std::string& name);

// The same by the number the page's file bridge sends (8 Download, 16 AppCache).
std::optional<std::string> base_directory(const bundle::AppConfig& config, long long code);

}  // namespace shell
