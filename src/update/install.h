#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update/package.h"

namespace update {

// Starts the verified package's installer and ends the process. Installers exist only for Windows: here it
// reports failure, the reason, and the process runs on.
std::optional<std::string> install_package(PackageKind kind, const std::string& package,
                                           const std::vector<std::string>& program_args);

}  // namespace update
