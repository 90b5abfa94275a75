#include "update/install.h"

#include <cstdlib>
#include <fstream>

namespace update {
namespace {

// Tests learn that a verified package got this far: the kind is written to the named file.
constexpr const char* kTestInstallMarkVariable = "RAMU_TEST_UPDATE_INSTALL_MARK";

const char* kind_name(PackageKind kind) {
  switch (kind) {
    case PackageKind::Zip: return "zip";
    case PackageKind::Nsis: return "nsis";
    case PackageKind::Msi: return "msi";
    case PackageKind::Unknown: break;
  }
  return "unknown";
}

}  // namespace

std::optional<std::string> install_package(PackageKind kind, const std::string&, const std::vector<std::string>&) {
  if (const char* mark = std::getenv(kTestInstallMarkVariable)) std::ofstream(mark) << kind_name(kind);
  return std::string("no installer for ") + kind_name(kind) + " packages on this platform";
}

}  // namespace update
