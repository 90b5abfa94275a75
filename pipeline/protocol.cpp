#include "protocol.h"

#include "base64.h"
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

}  // namespace

bool isKnownOperation(const std::string& operation) {
  return operation == "probe" || operation == "build" || operation == "build_xml" || operation == "multi_xml" ||
         operation == "cross_section";
}

json answer(const std::string& operation, const json& payload) {
  if (operation == "probe") return {{"ok", true}};
  if (operation == "build") return buildReply(payload);
  // Contours and 3MF model text come from object families and a writer this tool does not have yet:
  // the page reads these replies as empty results.
  if (operation == "cross_section") return {{"empty", true}};
  return {{"xml", ""}};
}

}  // namespace pipeline
