/*
 * Turns version text into numbers and identifier lists, and orders two such values. Parsing cuts
 * from the right: build metadata goes at the first plus sign, the pre-release at the first dash of
 * what is left, and three dotted numbers must remain. A malformed part makes the whole result
 * nullopt, so a parsed Version holds no empty identifier. Comparison walks the same parts from the
 * left and stops at the first difference.
 */
#include "update/semver.h"

#include <cctype>

namespace update {
namespace {

bool all_digits(std::string_view text) {
  for (const char c : text) {
    // The cast matters: isdigit is undefined for negative values, which a plain char above 0x7F
    // can be.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.empty();
}

std::optional<unsigned long long> parse_number(std::string_view text) {
  // Nineteen nines still fit 64 bits, so stoull cannot overflow; a twenty-digit number is refused
  // even where it would fit. "0" passes, "01" does not.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 19) return std::nullopt;
  return std::stoull(std::string(text));
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric pre-release identifiers carry no leading zero.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // A trailing dot leaves start at the end of the text, where the part is empty, so "a." is
    // refused like "a..b".
    if (part.empty()) return std::nullopt;
    for (const char c : part) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
    }
    if (pre_release && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    identifiers.emplace_back(part);
    if (dot == std::string_view::npos) return identifiers;
    start = dot + 1;
  }
}

// Build metadata may have leading zeros; they do not change the value.
std::string_view without_leading_zeros(std::string_view digits) {
  // A string of zeros keeps its last one, so "000" becomes "0"; the digits must not be empty.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

// Numeric identifiers by value and before alphanumeric ones; a shorter list before a longer one it begins.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_number = all_digits(a[i]), b_number = all_digits(b[i]);
    if (a_number && b_number) {
      const std::string_view x = without_leading_zeros(a[i]), y = without_leading_zeros(b[i]);
      // Without leading zeros the longer number is the larger, so "10" follows "9" with no
      // conversion that could overflow. At equal length, text order is numeric order.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y)) return c;
    } else if (a_number != b_number) {
      return a_number ? -1 : 1;
    } else if (const int c = a[i].compare(b[i])) {
      return c;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  // The plus sign is looked for before the dash because build metadata may contain dashes:
  // "1.0.0+a-b" has no pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  unsigned long long* const parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    text = text.substr(i < 2 ? dot + 1 : dot);
  }
  return version;
}

int compare_versions(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // Decided here because compare_identifiers puts an empty list first, which would order a release
  // before its pre-releases.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (const int c = compare_identifiers(a.pre, b.pre)) return c;
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return compare_identifiers(a.build, b.build);
}

}  // namespace update
