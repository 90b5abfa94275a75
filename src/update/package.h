#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace update {

enum class PackageKind { Zip, Nsis, Msi, Unknown };

// What a downloaded package is, told by its first bytes.
PackageKind sniff_package(std::string_view bytes);

// The NSIS setup program's parameters: passive update, then restart with the program's arguments.
std::string nsis_parameters(const std::vector<std::string>& program_args);

// msiexec's parameters for installing the package passively and starting the program again with its arguments.
std::string msi_parameters(std::string_view package_path, const std::vector<std::string>& program_args);

// One argument quoted as the Windows command line reads it back.
std::string quote_windows_argument(std::string_view argument);

}  // namespace update
