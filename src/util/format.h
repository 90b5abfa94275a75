#pragma once

#include <string>

namespace util {

// Fills each "{}" of pattern with the next argument, in order; message tables are written this way.
template <typename... Args>
std::string format(const char* pattern, const Args&... args) {
  std::string out(pattern);
  std::size_t at = 0;
  auto fill = [&](const std::string& value) {
    at = out.find("{}", at);
    if (at == std::string::npos) return;
    out.replace(at, 2, value);
    at += value.size();
  };
  (fill(std::string(args)), ...);
  return out;
}

}  // namespace util
