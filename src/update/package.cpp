/*
 * Tells a package's kind from its first bytes alone and builds the parameter strings for the
 * Windows installers. nsis_parameters puts each program argument through quote_windows_argument,
 * while msi_parameters uses it for the package path and doubles quotes in the arguments instead.
 */
#include "update/package.h"

namespace update {
namespace {

bool begins_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

PackageKind sniff_package(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (begins_with(bytes, "PK\x03\x04"sv) || begins_with(bytes, "PK\x05\x06"sv) || begins_with(bytes, "PK\x07\x08"sv)) {
    return PackageKind::Zip;
  }
  if (begins_with(bytes, "MZ"sv)) return PackageKind::Nsis;
  if (begins_with(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return PackageKind::Msi;
  return PackageKind::Unknown;
}

std::string quote_windows_argument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out = quoted ? "\"" : "";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a double quote: there they are doubled and one more
    // escapes the quote, so a\"b becomes a\\\"b. Before other characters they are written as they
    // came.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) out.push_back('"');
  return out;
}

std::string nsis_parameters(const std::vector<std::string>& program_args) {
  std::string out = "/P /UPDATE /R /ARGS";
  for (const std::string& arg : program_args) out += " " + quote_windows_argument(arg);
  return out;
}

std::string msi_parameters(std::string_view package_path, const std::vector<std::string>& program_args) {
  // Inside an installer property a double quote is written twice.
  std::string launch_args;
  for (const std::string& arg : program_args) {
    if (!launch_args.empty()) launch_args += ' ';
    for (const char c : arg) launch_args += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return "/i " + quote_windows_argument(package_path) + " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" +
         launch_args + "\"";
}

}  // namespace update
