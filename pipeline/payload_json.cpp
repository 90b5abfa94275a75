#include "payload_json.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace pipeline {
namespace {

using json = nlohmann::json;

// A taken string stands as "\u0000" and its number. No other string can begin with that character where the
// text holds no "\u0000" at all: JSON has no other way to write it.
constexpr std::string_view kMark = "\\u0000";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The position of the quote that ends the string whose opening quote is at `open`, or npos; plain: only
// printable ASCII in it, no escape, so its value is its text. The next quote is found first; only a string with
// a backslash before it is read a character at a time.
std::size_t stringEnd(const std::string& text, std::size_t open, bool& plain) {
  const std::size_t quote = text.find('"', open + 1);
  bool escaped = false;
  plain = true;
  for (std::size_t i = open + 1; i < std::min(quote, text.size()); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    escaped |= c == '\\';
    plain &= (c >= 0x20) & (c < 0x80);
  }
  if (!escaped) return quote;
  plain = true;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i;
    if (c == '\\') {
      plain = false;
      ++i;
    } else if (c < 0x20 || c >= 0x80) {
      plain = false;
    }
  }
  return std::string::npos;
}

// A long plain string value (not a key: no colon follows it).
bool isLongValue(const std::string& text, std::size_t open, std::size_t close, bool plain) {
  if (!plain || close - open - 1 < kLongJsonString) return false;
  std::size_t next = close + 1;
  while (next < text.size() && isBlank(text[next])) ++next;
  return next == text.size() || text[next] != ':';
}

void putBack(json& value, std::vector<std::string>& taken) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!text.empty() && text[0] == '\0') value = std::move(taken[std::stoul(text.substr(1))]);
  } else if (value.is_structured()) {
    for (json& item : value) putBack(item, taken);
  }
}

}  // namespace

json parsePayload(std::string text) {
  if (text.find(kMark) != std::string::npos) return json::parse(text, nullptr, false);
  std::vector<std::string> taken;
  std::string rest;
  std::size_t copied = 0;
  // Outside strings a quote always opens one: numbers, literals and punctuation hold none.
  for (std::size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
    bool plain = false;
    const std::size_t close = stringEnd(text, open, plain);
    // An unclosed string is the parser's to refuse.
    if (close == std::string::npos) break;
    if (isLongValue(text, open, close, plain)) {
      rest.append(text, copied, open - copied);
      rest.append("\"").append(kMark).append(std::to_string(taken.size())).append("\"");
      taken.emplace_back(text, open + 1, close - open - 1);
      copied = close + 1;
    }
    open = close + 1;
  }
  if (taken.empty()) return json::parse(text, nullptr, false);
  rest.append(text, copied, std::string::npos);
  std::string().swap(text);
  json value = json::parse(rest, nullptr, false);
  if (!value.is_discarded()) putBack(value, taken);
  return value;
}

}  // namespace pipeline
