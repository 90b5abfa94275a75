#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace shell {

// JSON as the page sees it: members keep the order in which they were written.
using Json = nlohmann::ordered_json;

// Empty on success, else the error text.
using Status = std::optional<std::string>;

// Bytes that cross between page and host as they are (an ArrayBuffer on the page's side), shared so that
// neither side copies them again.
using Bytes = std::shared_ptr<const std::string>;

// What a command answers: a JSON value, bytes, or an error text.
struct CommandResult {
  bool ok = true;
  Json value;
  std::string error;
  Bytes bytes;  // when set, the answer is these bytes and value is not sent
};

inline CommandResult success(Json value = nullptr) { return {true, std::move(value), {}, nullptr}; }
inline CommandResult success_bytes(std::string bytes) {
  return {true, nullptr, {}, std::make_shared<const std::string>(std::move(bytes))};
}
inline CommandResult failure(std::string error) { return {false, nullptr, std::move(error), nullptr}; }

}  // namespace shell
