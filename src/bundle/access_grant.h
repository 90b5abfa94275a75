#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bundle {

// Which pages one entry admits: windows or web views by glob pattern, and local pages or a remote address pattern.
struct GrantEntry {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = true;
  std::string remote_url_pattern;  // only for remote entries
  std::optional<std::uint64_t> scope;
};

// Values (for the file system: {"path": glob}) that a command may or may not touch.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// What the program's pages may call of the shell's plug-in commands, keyed "plugin:AREA|COMMAND".
struct AccessGrant {
  std::map<std::string, std::vector<GrantEntry>> allowed;
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, Scope> scopes;
  std::map<std::string, Scope> global_scopes;  // by area
  bool app_permissions = false;
};

AccessGrant build_access_grant();

}  // namespace bundle
