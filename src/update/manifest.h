#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace update {

// What this build is called on the update server.
constexpr std::string_view kTarget = "linux";
constexpr std::string_view kArch = "x86_64";

// The platform keys looked up in a manifest, most specific first.
std::vector<std::string> platform_keys(std::string_view bundle_type);

// The endpoint with its template variables (plain and percent-encoded) filled in.
std::string endpoint_address(std::string endpoint, std::string_view current_version, std::string_view bundle_type);

// True for an RFC 3339 date-time such as "2026-12-17T11:37:00.5+01:00".
bool is_rfc3339_date_time(std::string_view text);

struct NoUpdate {};
struct Update {
  std::string version;
  std::string platform_key;
  std::string url;
  std::string signature;  // Base64 of a minisign signature file
};
struct CheckFailure {
  std::string reason;
};
using CheckOutcome = std::variant<NoUpdate, Update, CheckFailure>;

// What the server's answer to the check means for a program of the given version and package kind.
CheckOutcome decide_check(int status, std::string_view body, std::string_view current_version,
                          std::string_view bundle_type);

}  // namespace update
