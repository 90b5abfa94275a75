#pragma once
// The JSON text of a tool answer, as nlohmann's dump() writes it, with its long plain strings (a mesh's Base64 of
// megabytes) written as they stand: the serializer looks at each of their characters to escape it.

#include <ostream>

#include <nlohmann/json.hpp>

namespace pipeline {

void writeAnswer(std::ostream& out, const nlohmann::json& value);

}  // namespace pipeline
