#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The last component of a path; "/" and "\" both separate components.
std::string_view last_component(std::string_view path);

// The text after the last "." of the last component; none for a component without ".", for "..", and for one
// whose only "." is its first character.
std::optional<std::string_view> extension_of(std::string_view path);

// Whether the extension is "nudo", ASCII letters compared without regard to case.
bool has_nudo_extension(std::string_view path);

// The first argument after the program path that names a ".nudo" file; arguments that are not UTF-8 are passed
// over.
std::optional<std::string> first_nudo_argument(const std::vector<std::string>& args);

}  // namespace files
