#pragma once
// The JSON of a tool payload, read with its long plain strings (attachments' Base64 of many megabytes) taken
// out before the parser sees them: the parser reads a string one character at a time.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace pipeline {

// Strings at least this long are taken out before parsing, and written as they stand in an answer.
constexpr std::size_t kLongJsonString = 1 << 16;

// What json::parse(text, nullptr, false) gives: the value, or a discarded one where the text is no JSON.
nlohmann::json parsePayload(std::string text);

}  // namespace pipeline
