/*
 * Checks two decisions made on plain text: whether an executable path belongs to a store
 * installation, and whether an address may be requested.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/auto_update.h"
#include "update/https_get.h"

namespace {

TEST(UpdateStart, StoreInstallationIsAnyWindowsAppsInTheExecutablePath) {
  // The name is searched for anywhere in the lower-cased path, so MyWindowsAppsCopy matches as
  // well, while a blank inside the name breaks the match.
  const struct {
    std::string path;
    bool store;
  } cases[] = {
      {R"(C:\Program Files\WindowsApps\Nudo_1.0\ramu3d.exe)", true},
      {"/opt/WINDOWSAPPS/ramu3d", true},
      {"/opt/MyWindowsAppsCopy/ramu3d", true},
      {"/opt/windows apps/ramu3d", false},
      {"/usr/bin/ramu3d", false},
      {"", false},
      // Full Unicode lower-casing: the Kelvin sign is no "k", the dotted capital I no "i".
      {"/opt/W\xC4\xB0NDOWSAPPS/ramu3d", false},
      // Invalid UTF-8 is replaced, not a reason to skip the test.
      {"/opt/\xFFwindowsApps/ramu3d", true},
  };
  for (const auto& c : cases) EXPECT_EQ(update::is_store_installation(c.path), c.store) << c.path;
}

TEST(UpdateStart, OnlyHttpsAddressesAreRequested) {
  // A missing port becomes 443 and a missing path becomes a slash, so host?q after the scheme
  // gives port 443 and path /?q. The scheme may be in capitals. Ports 0 and 99999, an empty host
  // or port and a user name are refused.
  const struct {
    std::string url;
    std::string parsed;  // host:port path, or "-" when refused
  } cases[] = {
      {"https://update.nudo3d.app/dl/NUDO3D-maker-latest.json", "update.nudo3d.app:443 /dl/NUDO3D-maker-latest.json"},
      {"https://127.0.0.1:8443/x?y=1", "127.0.0.1:8443 /x?y=1"},
      {"https://host", "host:443 /"},
      {"https://host?q", "host:443 /?q"},
      {"http://host/x", "-"},
      {"HTTPS://host/x", "host:443 /x"},
      {"httpsx://host/x", "-"},
      {"ftp://host/x", "-"},
      {"https://:443/x", "-"},
      {"https://host:0/x", "-"},
      {"https://host:99999/x", "-"},
      {"https://host:/x", "-"},
      {"https://user@host/x", "-"},
  };
  for (const auto& c : cases) {
    const auto address = update::parse_https_address(c.url);
    EXPECT_EQ(address ? address->host + ":" + std::to_string(address->port) + " " + address->path : "-", c.parsed)
        << c.url;
  }
}

}  // namespace
