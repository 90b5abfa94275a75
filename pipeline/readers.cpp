/*
 * Turns loosely typed JSON members into plain C++ values, falling back to the caller's default
 * instead of throwing when a value is absent or of the wrong kind. The keyed overloads fetch the
 * value through member, which yields null for a missing key, and hand it to the overload that
 * converts a single value. Texts go through one of two prefix scanners, decimalPrefix for doubles
 * and integerPrefix for ints, so trailing characters such as a unit are ignored. Only the keyed
 * number readers and dimension check magnitude; there an oversized value is an error, not a reason
 * for the default.
 */
#include "readers.h"

#include "bounds.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <limits>

namespace pipeline::read {
namespace {

constexpr double kMinimumDimension = 0.0001;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The cast matters because isspace is undefined for negative char values, which UTF-8 bytes can
// be.
std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

// Converting an out-of-range double to int is undefined, so the value is limited first: 2.9 gives
// 2, -2.9 gives -2 and 1e12 gives 2147483647.
int clampToInt(double v) {
  if (std::isnan(v)) return 0;
  const double limited = std::clamp(std::trunc(v), static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(limited);
}

// The decimal integer at the start of a text, read the way atoi reads one but saturating.
bool integerPrefix(std::string_view s, int& value) {
  s = skipSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !isDigit(s.front())) return false;
  // Summed as a double, so a very long run of digits grows towards infinity and is then clamped,
  // where an int would overflow.
  double magnitude = 0;
  for (; !s.empty() && isDigit(s.front()); s.remove_prefix(1)) magnitude = magnitude * 10 + (s.front() - '0');
  value = clampToInt(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

const json& member(const json& o, std::string_view key) {
  // Static because a reference is returned; a found member refers into o, which must outlive the
  // result.
  static const json kNull;
  if (!o.is_object()) return kNull;
  const auto it = o.find(key);
  return it == o.end() ? kNull : *it;
}

bool decimalPrefix(std::string_view text, double& value) {
  std::string_view s = skipSpace(text);
  std::size_t n = 0;
  const auto digits = [&] {
    const std::size_t start = n;
    while (n < s.size() && isDigit(s[n])) ++n;
    return n - start;
  };
  if (n < s.size() && (s[n] == '+' || s[n] == '-')) ++n;
  std::size_t mantissa = digits();
  if (n < s.size() && s[n] == '.') {
    ++n;
    mantissa += digits();
  }
  // Digits on either side of the point suffice: ".5" and "5." pass, "." and "-" do not.
  if (mantissa == 0) return false;
  if (n < s.size() && (s[n] == 'e' || s[n] == 'E')) {
    const std::size_t mark = n++;
    if (n < s.size() && (s[n] == '+' || s[n] == '-')) ++n;
    // An exponent without digits is given back to the trailing text, so "2em" reads as 2.
    if (digits() == 0) n = mark;
  }
  if (s.front() == '+') s.remove_prefix(1), --n;
  // strtod on the checked prefix: the WebAssembly build's C++ library has no floating-point from_chars,
  // and neither program changes the C locale.
  const std::string prefix(s.substr(0, n));
  char* end = nullptr;
  value = std::strtod(prefix.c_str(), &end);
  // On overflow, as with "1e999", value has already been overwritten, so callers must go by the
  // returned flag.
  return end == prefix.c_str() + prefix.size() && std::isfinite(value);
}

double number(const json& v, double fallback) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    std::string_view s = v.get_ref<const std::string&>();
    if (!s.empty() && s.front() == '=') s.remove_prefix(1);
    double value = 0;
    return decimalPrefix(s, value) ? value : fallback;
  }
  return fallback;
}

double number(const json& o, std::string_view key, double fallback) {
  return bounds::withinMagnitude(number(member(o, key), fallback), std::string(key));
}

double number(const json& o, std::string_view key, double fallback, double minimum) {
  return std::max(number(o, key, fallback), minimum);
}

int integer(const json& v, int fallback) {
  // Unlike number, booleans take the fallback here, and a text stops at its first non-digit: "1e3"
  // gives 1, the number 1e3 gives 1000.
  if (v.is_number()) return clampToInt(v.get<double>());
  int value = 0;
  if (v.is_string() && integerPrefix(v.get_ref<const std::string&>(), value)) return value;
  return fallback;
}

int integer(const json& o, std::string_view key, int fallback) { return integer(member(o, key), fallback); }

bool flag(const json& v, bool fallback) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // Any other text is false, even when the fallback is true.
    return s == "true" || s == "1";
  }
  return fallback;
}

bool flag(const json& o, std::string_view key, bool fallback) { return flag(member(o, key), fallback); }

std::string text(const json& o, std::string_view key, const std::string& fallback) {
  const json& v = member(o, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

std::vector<std::string> vidList(const json& o, std::string_view key) {
  std::vector<std::string> out;
  const json& list = member(o, key);
  if (!list.is_array()) return out;
  for (const json& item : list) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

double dimension(const json& size, std::string_view key, double fallback) {
  const double own = std::max(bounds::withinMagnitude(number(size, fallback), "size"), kMinimumDimension);
  // An object has no number of its own, so own equals the fallback: {"x": 5} with key "x" and
  // fallback 10 gives 10 first, then 5.
  if (own == fallback && size.is_object() && size.contains(key)) {
    return number(size, key, fallback, kMinimumDimension);
  }
  return own;
}

}  // namespace pipeline::read
