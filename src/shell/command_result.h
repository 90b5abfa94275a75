#pragma once

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell {

// JSON as the page sees it: members keep the order in which they were written.
using Json = nlohmann::ordered_json;

// Empty on success, else the error text.
using Status = std::optional<std::string>;

// What a command answers: a JSON value, or an error text.
struct CommandResult {
  bool ok = true;
  Json value;
  std::string error;
};

inline CommandResult success(Json value = nullptr) { return {true, std::move(value), {}}; }
inline CommandResult failure(std::string error) { return {false, nullptr, std::move(error)}; }

}  // namespace shell
