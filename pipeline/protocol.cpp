#include "protocol.h"

#include "base64.h"
#include "families/families.h"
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
  // A solid smaller than float32's spacing where it lies has no triangles left in the reply.
  if (mesh.triVerts.empty()) return {{"empty", true}};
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

json multiModelReply(const json& payload) {
  return {{"xml", multiObjectXml(read::text(payload, "partsJson", ""), xmlPartsOf(read::member(payload, "parts")))}};
}

json crossSectionReply(const json& payload) {
  RamuPipeline pipeline;
  pipeline.setDefaultCircularSegments(read::integer(payload, "segments", kDefaultSegments));
  const kernel::Profile profile =
      pipeline.resolve2DCrossSection(read::text(payload, "jsonStr", ""), read::text(payload, "vid", ""));
  if (profile.isEmpty()) return {{"empty", true}};
  return {{"rings", crossSectionToPolygons(profile)}};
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
