#pragma once
// Small documents for builder tests: objects by type and fields, built as a real build would.

#include <vector>

#include "pipeline.h"

namespace documents {

using pipeline::json;

// Builds "target" from the given objects; expressions and dropdowns are resolved as in a real build.
inline kernel::Solid buildTarget(const std::vector<json>& objects, int segments = 64, bool colours = false) {
  pipeline::RamuPipeline p;
  p.setDefaultCircularSegments(segments);
  p.setWantColors(colours);
  return p.build(json{{"objects", json(objects)}}.dump(), "target");
}

inline json object(const char* type, json fields, const char* vid = "target") {
  fields["vid"] = vid;
  fields["type"] = type;
  return fields;
}

}  // namespace documents
