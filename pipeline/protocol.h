#pragma once
// The tool's side of the engine protocol: one operation name, its JSON payload, its JSON reply.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pipeline {

using json = nlohmann::json;

// Whether the tool answers this operation ("probe", "build", "build_xml", "multi_xml", "cross_section").
bool isKnownOperation(const std::string& operation);

// The reply to a known operation. Throws when the payload's document fails to build.
json answer(const std::string& operation, json payload);

}  // namespace pipeline
