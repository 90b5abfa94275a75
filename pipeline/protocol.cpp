#include "protocol.h"

#include <stdexcept>

#include "base64.h"
#include "model_xml.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

constexpr int kDefaultSegments = 64;

json buildReply(const json& payload) {
  RamuPipeline pipeline;
  pipeline.setDefaultCircularSegments(read::integer(payload, "segments", kDefaultSegments));
  pipeline.setWantColors(read::flag(payload, "wantColors", false));
  const kernel::Solid solid = pipeline.build(read::text(payload, "jsonStr", ""), read::text(payload, "vid", ""));
  if (solid.isEmpty()) return {{"empty", true}};
  const kernel::MeshGL mesh = solid.mesh();
  return {{"numTri", mesh.numTri()},
          {"numProp", mesh.numProp},
          {"vp", base64OfFloats(mesh.vertProperties)},
          {"tv", base64OfUint32(mesh.triVerts)},
          {"flipWinding", solid.volume() < 0}};
}

json modelReply(const json& payload) {
  RamuPipeline pipeline;
  pipeline.setDefaultCircularSegments(read::integer(payload, "segments", kDefaultSegments));
  pipeline.setWantColors(true);
  const kernel::Solid solid = pipeline.build(read::text(payload, "jsonStr", ""), read::text(payload, "vid", ""));
  return {{"xml", modelXml(solid, read::text(payload, "name", ""))}};
}

// Entries [vid, name, colour]; other values are skipped, and an item that is not a text is an error.
std::vector<XmlPart> xmlParts(const json& parts) {
  std::vector<XmlPart> out;
  if (!parts.is_array()) return out;
  for (const json& entry : parts) {
    if (!entry.is_array() || entry.empty()) continue;
    std::string items[3];
    for (std::size_t i = 0; i < std::min<std::size_t>(entry.size(), 3); ++i) {
      if (!entry[i].is_string()) throw std::runtime_error("parts: entry items must be texts");
      items[i] = entry[i].get<std::string>();
    }
    if (!items[0].empty()) out.push_back({items[0], items[1], items[2]});
  }
  return out;
}

json multiModelReply(const json& payload) {
  return {{"xml", multiObjectXml(read::text(payload, "partsJson", ""), xmlParts(read::member(payload, "parts")))}};
}

json crossSectionReply(const json& payload) {
  RamuPipeline pipeline;
  pipeline.setDefaultCircularSegments(read::integer(payload, "segments", kDefaultSegments));
  const kernel::Profile profile =
      pipeline.resolve2DCrossSection(read::text(payload, "jsonStr", ""), read::text(payload, "vid", ""));
  if (profile.isEmpty()) return {{"empty", true}};
  json rings = json::array();
  for (const kernel::Ring& ring : profile.rings) {
    json flat = json::array();
    for (const kernel::Vec2& p : ring) flat.insert(flat.end(), {p.x, p.y});
    rings.push_back(std::move(flat));
  }
  return {{"rings", std::move(rings)}};
}

}  // namespace

bool isKnownOperation(const std::string& operation) {
  return operation == "probe" || operation == "build" || operation == "build_xml" || operation == "multi_xml" ||
         operation == "cross_section";
}

json answer(const std::string& operation, const json& payload) {
  if (operation == "probe") return {{"ok", true}};
  if (operation == "build") return buildReply(payload);
  if (operation == "build_xml") return modelReply(payload);
  if (operation == "multi_xml") return multiModelReply(payload);
  return crossSectionReply(payload);
}

}  // namespace pipeline
