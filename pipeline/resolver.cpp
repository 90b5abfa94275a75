#include "resolver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bounds.h"
#include "readers.h"

namespace pipeline {
namespace {

constexpr int kDefaultDigits = 15;
constexpr int kMaxDigits = 100;

// Parentheses nested past the bound: not a syntax error of the text but a failure of the whole resolution.
using TooDeep = std::length_error;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string printG(double value, int precision) {
  const int size = std::snprintf(nullptr, 0, "%.*g", precision, value);
  if (size <= 0) throw std::runtime_error("a number could not be formatted");
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  if (std::snprintf(out.data(), out.size(), "%.*g", precision, value) != size) {
    throw std::runtime_error("a number could not be formatted");
  }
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
      // Past the bound the whole text fails, not only this expression: see evaluateArithmetic.
      if (++depth_ > bounds::kNesting) throw TooDeep("parentheses nested deeper than " + std::to_string(bounds::kNesting) + " levels");
      v = expression();
      --depth_;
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
  int depth_ = 0;
};

// The parameters of a document by vid: every object's position in the list, in order, and the position of
// the first entry a lookup cannot read past (not a record, or a vid that is no text). Vids and records
// never change while a document is resolved, so the index holds throughout.
class ParameterIndex {
 public:
  explicit ParameterIndex(const json& document) : objects_(read::member(document, "objects")) {
    if (!objects_.is_array()) return;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const json& entry = objects_[i];
      const auto vid = entry.is_object() ? entry.find("vid") : entry.end();
      if (!entry.is_object() || (vid != entry.end() && !vid->is_string())) {
        first_unreadable_ = i;
        return;
      }
      positions_[vid == entry.end() ? std::string() : vid->get<std::string>()].push_back(i);
    }
  }

  // The member `value` of the `value` record of the first parameter with this vid, as a scan of the list
  // from its start would find it (failing where that scan would fail).
  const json* find(const std::string& key) const {
    if (!objects_.is_array()) return nullptr;
    if (const auto it = positions_.find(key); it != positions_.end()) {
      for (const std::size_t i : it->second) {
        const json& entry = objects_[i];
        if (entry.value("type", std::string()) != "parameter") continue;
        const auto record = entry.find("value");
        if (record == entry.end() || !record->is_object()) continue;
        const auto v = record->find("value");
        return v == record->end() ? nullptr : &*v;
      }
    }
    if (first_unreadable_ < objects_.size()) {
      const json& entry = objects_[first_unreadable_];
      if (!entry.is_object()) throw std::runtime_error("document object is not a record");
      entry.value("vid", std::string());  // throws: the vid is no text
    }
    return nullptr;
  }

 private:
  const json& objects_;
  std::unordered_map<std::string, std::vector<std::size_t>> positions_;
  std::size_t first_unreadable_ = static_cast<std::size_t>(-1);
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

  // Numbers of parameters are kept while what they were read from stays the same. Rewriting a member in
  // place keeps every number unless a reference cycle was cut somewhere (a parameter's number then depends
  // on where its reading started) or an object changed its type (which may make it a parameter).
  void documentChanged(bool retyped) {
    if (cycle_cut_ || retyped) numbers_.clear();
    readings_ = 0;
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

  // Placeholders "{{key}}" (the key: one or more characters other than "}"), left to right. A "{{" whose key
  // does not end in "}}" fails at the first "}" after it, and so does every "{{" before that "}": the search
  // goes on from there, so each character is looked at a bounded number of times.
  std::string substitute(const std::string& body) {
    std::string out;
    std::size_t copied = 0, i = 0;
    while ((i = body.find("{{", i)) != std::string::npos) {
      const std::size_t j = body.find('}', i + 2);
      if (j == std::string::npos) break;
      if (j == i + 2 || body.compare(j, 2, "}}") != 0) {
        i = j;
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
      digits = std::clamp(atoiPrefix(std::string_view(key_text).substr(bar + 1)), 0, kMaxDigits);
      key = key_text.substr(0, bar);
    }
    const std::optional<double> number = parameterNumber(key);
    if (!number) return std::nullopt;
    return printG(*number, digits);
  }

  std::optional<double> parameterNumber(const std::string& key) {
    // A parameter that reaches itself again stays an unresolved placeholder instead of recursing forever.
    const auto open = std::find(active_.begin(), active_.end(), key);
    if (open != active_.end()) {
      cycle_cut_ = true;
      lowest_cut_ = std::min(lowest_cut_, static_cast<std::size_t>(open - active_.begin()));
      return std::nullopt;
    }
    if (const auto known = numbers_.find(key); known != numbers_.end()) return known->second;
    const json* parameter = parameters().find(key);
    if (!parameter) return std::nullopt;
    // Numbers read inside a cycle cannot all be kept, and a chain that reads each parameter twice would
    // then read the first one 2^n times.
    if (++readings_ > bounds::kParameterReadings) {
      throw std::runtime_error("placeholder {{" + key + "}}: parameters read more than " +
                               std::to_string(bounds::kParameterReadings) + " times (parameters that read one another)");
    }
    if (active_.size() >= static_cast<std::size_t>(bounds::kNesting)) {
      throw std::runtime_error("placeholder {{" + key + "}}: parameters read parameters deeper than " +
                               std::to_string(bounds::kNesting) + " levels");
    }
    const std::size_t level = active_.size(), outer_cut = lowest_cut_;
    lowest_cut_ = static_cast<std::size_t>(-1);
    active_.push_back(key);
    const std::optional<std::string> text = firstReading(*parameter);
    std::optional<double> number;
    if (text && !text->empty()) {
      const json second = value(json(*text));
      if (second.is_string()) number = parseDouble(second.get<std::string>());
    }
    active_.pop_back();
    // Kept only when no cycle was cut at a parameter opened before this one: then the number is the same
    // wherever its reading starts.
    if (lowest_cut_ >= level) numbers_[key] = number;
    lowest_cut_ = std::min(lowest_cut_, outer_cut);
    return number;
  }

  std::optional<std::string> firstReading(const json& raw) {
    const json v = value(raw);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return formatNumberText(v.get<double>());
    if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
    if (v.is_null()) return std::string("0");
    return std::nullopt;
  }

  const ParameterIndex& parameters() {
    if (!parameters_) parameters_.emplace(document_);
    return *parameters_;
  }

  const json& document_;
  std::optional<ParameterIndex> parameters_;
  std::vector<std::string> active_;
  std::unordered_map<std::string, std::optional<double>> numbers_;
  bool cycle_cut_ = false;
  long readings_ = 0;
  std::size_t lowest_cut_ = static_cast<std::size_t>(-1);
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
  // One resolver for the whole document: a parameter is solved once, not once per reading.
  Resolver resolver(document);
  for (json& object : document["objects"]) {
    if (!object.is_object()) continue;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() == "vid") continue;
      json resolved;
      try {
        resolved = resolver.value(it.value());
      } catch (const std::exception& e) {
        throw std::runtime_error("object \"" + read::text(object, "vid", "") + "\", " + it.key() + ": " + e.what());
      }
      const bool retyped = it.key() == "type" && resolved != it.value();
      it.value() = std::move(resolved);
      resolver.documentChanged(retyped);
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
