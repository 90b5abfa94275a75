/*
 * Decides by name alone, without touching the disk, whether a path or a command line means a
 * ".nudo" document.
 */
#include "files/file_name.h"

#include "util/utf8.h"

namespace files {

std::string_view last_component(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::optional<std::string_view> extension_of(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  // ".." needs its own test, since its last dot is at index 1. "a.tar.nudo" gives "nudo", ".nudo"
  // gives none, and "a." gives an empty extension.
  if (name == ".." || dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool has_nudo_extension(std::string_view path) {
  const auto extension = extension_of(path);
  if (!extension || extension->size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = (*extension)[i];
    if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != "nudo"[i]) return false;
  }
  return true;
}

std::optional<std::string> first_nudo_argument(const std::vector<std::string>& args) {
  // Starts at 1 because args[0] is the program path.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (util::is_utf8(args[i]) && has_nudo_extension(args[i])) return args[i];
  }
  return std::nullopt;
}

}  // namespace files
