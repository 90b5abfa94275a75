#pragma once
// The JSON of a tool payload, read with its long plain strings (attachments' Base64 of many megabytes) taken
// out before the parser sees them: the parser reads a string one character at a time.

#include <string>

#include <nlohmann/json.hpp>

namespace pipeline {

// What json::parse(text, nullptr, false) gives: the value, or a discarded one where the text is no JSON.
nlohmann::json parsePayload(std::string text);

}  // namespace pipeline
