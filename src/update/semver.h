#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// A semantic version "MAJOR.MINOR.PATCH[-pre.release][+build.metadata]".
struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // empty: a release
  std::vector<std::string> build;  // empty: no build metadata
};

std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as a orders before, with or after b: the numbers, then the pre-release (a release
// after any of its pre-releases), then the build metadata (none before any).
int compare_versions(const Version& a, const Version& b);

}  // namespace update
