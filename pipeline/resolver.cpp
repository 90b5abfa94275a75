#include "resolver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "readers.h"

namespace pipeline {
namespace {

constexpr int kDefaultDigits = 15;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string printG(double value, int precision) {
  const int size = std::snprintf(nullptr, 0, "%.*g", precision, value);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*g", precision, value);
  out.pop_back();
  return out;
}

// atoi's reading: blanks, an optional sign, digits; no digits give 0.
int atoiPrefix(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (isBlank(s[i]) || s[i] == '\v' || s[i] == '\f')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) value = std::min<long long>(value * 10 + (s[i] - '0'), 1LL << 31);
  return static_cast<int>(negative ? -value : std::min<long long>(value, (1LL << 31) - 1));
}

// strtod's reading, failing on no number at all and on values beyond a double's range.
std::optional<double> parseDouble(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Arithmetic run() {
    try {
      const double v = expression();
      skipBlanks();
      if (pos_ != s_.size()) fail("unexpected trailing chars at pos ", pos_);
      return {v, {}};
    } catch (const std::runtime_error& e) {
      return {std::nullopt, e.what()};
    }
  }

 private:
  [[noreturn]] static void fail(const char* what, std::size_t pos) {
    throw std::runtime_error(what + std::to_string(pos));
  }
  void skipBlanks() {
    while (pos_ < s_.size() && isBlank(s_[pos_])) ++pos_;
  }
  bool take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  double expression() {
    double v = term();
    for (;;) {
      skipBlanks();
      if (take('+')) {
        v += term();
      } else if (take('-')) {
        v -= term();
      } else {
        return v;
      }
    }
  }
  double term() {
    double v = factor();
    for (;;) {
      skipBlanks();
      if (take('*')) {
        v *= factor();
      } else if (take('/')) {
        v /= factor();
      } else {
        return v;
      }
    }
  }
  double factor() {
    skipBlanks();
    double v = 0;
    if (take('(')) {
      v = expression();
      skipBlanks();
      if (!take(')')) fail("missing ')' at pos ", pos_);
    } else {
      v = number();
    }
    skipBlanks();
    return v;
  }
  double number() {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
    const std::size_t run = pos_;
    while (pos_ < s_.size() && (isDigit(s_[pos_]) || s_[pos_] == '.')) ++pos_;
    if (pos_ == run) fail("expected number at pos ", start);
    // Only digits and points: strtod takes the longest valid prefix ("1.2.3" is 1.2, "." is 0).
    const std::string token(s_.substr(start, pos_ - start));
    return std::strtod(token.c_str(), nullptr);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

class Resolver {
 public:
  explicit Resolver(const json& document) : document_(document) {}

  json value(const json& v) {
    if (v.is_object()) {
      json out = json::object();
      for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = value(it.value());
      return out;
    }
    if (v.is_array()) {
      json out = json::array();
      for (const json& item : v) out.push_back(value(item));
      return out;
    }
    if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      if (!s.empty() && s.front() == '=') return expression(s);
    }
    return v;
  }

 private:
  std::string expression(const std::string& text) {
    std::size_t start = 1;
    while (start < text.size() && isBlank(text[start])) ++start;
    const std::string body = text.substr(start);
    const std::string substituted = substitute(body);
    for (char c : substituted) {
      const bool allowed = isDigit(c) || isBlank(c) || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
                           c == '-' || c == '.' || c == '/';
      if (!allowed) return substituted;
    }
    const Arithmetic result = evaluateArithmetic(substituted);
    return result.value ? formatNumberText(*result.value) : substituted;
  }

  // Placeholders "{{key}}" (the key: one or more characters other than "}"), left to right.
  std::string substitute(const std::string& body) {
    std::string out;
    std::size_t copied = 0, i = 0;
    while ((i = body.find("{{", i)) != std::string::npos) {
      std::size_t j = i + 2;
      while (j < body.size() && body[j] != '}') ++j;
      if (j == i + 2 || body.compare(j, 2, "}}") != 0) {
        ++i;
        continue;
      }
      out.append(body, copied, i - copied);
      out += replacement(body.substr(i + 2, j - i - 2)).value_or(body.substr(i, j + 2 - i));
      copied = i = j + 2;
    }
    out.append(body, copied);
    return out;
  }

  std::optional<std::string> replacement(const std::string& key_text) {
    std::string key = key_text;
    int digits = kDefaultDigits;
    if (const std::size_t bar = key_text.find('|'); bar != std::string::npos) {
      digits = atoiPrefix(std::string_view(key_text).substr(bar + 1));
      key = key_text.substr(0, bar);
    }
    // A parameter that reaches itself again stays an unresolved placeholder instead of recursing forever.
    for (const std::string& open : active_) {
      if (open == key) return std::nullopt;
    }
    const json* parameter = findParameterValue(key);
    if (!parameter) return std::nullopt;
    active_.push_back(key);
    const std::optional<std::string> text = firstReading(*parameter);
    std::optional<double> number;
    if (text && !text->empty()) {
      const json second = value(json(*text));
      if (second.is_string()) number = parseDouble(second.get<std::string>());
    }
    active_.pop_back();
    if (!number) return std::nullopt;
    return printG(*number, digits);
  }

  std::optional<std::string> firstReading(const json& raw) {
    const json v = value(raw);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return formatNumberText(v.get<double>());
    if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
    if (v.is_null()) return std::string("0");
    return std::nullopt;
  }

  // The member `value` of the `value` record of the first parameter with this vid, if any.
  const json* findParameterValue(const std::string& key) const {
    const json& objects = read::member(document_, "objects");
    if (!objects.is_array()) return nullptr;
    for (const json& entry : objects) {
      if (!entry.is_object()) throw std::runtime_error("document object is not a record");
      if (entry.value("vid", std::string()) != key) continue;
      if (entry.value("type", std::string()) != "parameter") continue;
      const auto record = entry.find("value");
      if (record == entry.end() || !record->is_object()) continue;
      const auto v = record->find("value");
      return v == record->end() ? nullptr : &*v;
    }
    return nullptr;
  }

  const json& document_;
  std::vector<std::string> active_;
};

std::optional<std::string> chosenOption(const std::string& text) {
  if (text.empty() || text.front() != '|' || text.find('*') == std::string::npos) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    const std::string field = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!field.empty() && field.front() == '*') return field.substr(1);
    if (bar == std::string::npos) return std::nullopt;
    start = bar + 1;
  }
}

}  // namespace

std::string formatNumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isfinite(value) && std::abs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<long long>(value));
  }
  return printG(value, 15);
}

Arithmetic evaluateArithmetic(std::string_view text) { return Parser(text).run(); }

json resolveValue(const json& document, const json& value) { return Resolver(document).value(value); }

void resolveDocumentExpressions(json& document) {
  if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) return;
  for (json& object : document["objects"]) {
    if (!object.is_object()) continue;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() == "vid") continue;
      json resolved = resolveValue(document, it.value());
      it.value() = std::move(resolved);
    }
  }
}

void resolveDropdownTexts(json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.value().is_string()) {
        if (auto option = chosenOption(it.value().get<std::string>())) it.value() = std::move(*option);
      } else {
        resolveDropdownTexts(it.value());
      }
    }
  } else if (value.is_array()) {
    for (json& item : value) resolveDropdownTexts(item);
  }
}

}  // namespace pipeline
