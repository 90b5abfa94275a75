#include "protocol.h"

#include "base64.h"
#include "families/families.h"
#include "model_xml.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

constexpr int kDefaultSegments = 64;

// The payload's object built, of the document under "document" (a long one comes as JSON of its own rather
// than as the text of "jsonStr", which would be read twice); with `fitSegments` (exports) its segments lowered
// where its triangles would pass the bound, and the count built with noted in the reply as `loweredSegments`.
kernel::Solid builtSolid(RamuPipeline& pipeline, json& payload, json& reply) {
  const int segments = read::integer(payload, "segments", kDefaultSegments);
  pipeline.setDefaultCircularSegments(segments);
  const std::string vid = read::text(payload, "vid", "");
  const bool fit = read::flag(payload, "fitSegments", false);
  kernel::Solid solid;
  if (read::member(payload, "document").is_object()) {
    json& document = payload["document"];
    solid = fit ? pipeline.buildParsedWithinTriangles(document, vid) : pipeline.buildParsed(std::move(document), vid);
  } else {
    const std::string text = read::text(payload, "jsonStr", "");
    solid = fit ? pipeline.buildWithinTriangles(text, vid) : pipeline.build(text, vid);
  }
  if (fit && pipeline.segmentsBuilt() != segments) reply["loweredSegments"] = pipeline.segmentsBuilt();
  return solid;
}

json buildReply(json& payload) {
  RamuPipeline pipeline;
  pipeline.setWantColors(read::flag(payload, "wantColors", false));
  json reply = json::object();
  const kernel::Solid solid = builtSolid(pipeline, payload, reply);
  if (solid.isEmpty()) return {{"empty", true}};
  const kernel::MeshGL mesh = solid.mesh();
  // A solid smaller than float32's spacing where it lies has no triangles left in the reply.
  if (mesh.triVerts.empty()) return {{"empty", true}};
  reply.update({{"numTri", mesh.numTri()},
                {"numProp", mesh.numProp},
                {"vp", base64OfFloats(mesh.vertProperties)},
                {"tv", base64OfUint32(mesh.triVerts)},
                {"flipWinding", solid.volume() < 0}});
  return reply;
}

json modelReply(json& payload) {
  RamuPipeline pipeline;
  pipeline.setWantColors(true);
  json reply = json::object();
  const kernel::Solid solid = builtSolid(pipeline, payload, reply);
  reply["xml"] = modelXml(solid, read::text(payload, "name", ""));
  return reply;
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

json answer(const std::string& operation, json payload) {
  if (operation == "probe") return {{"ok", true}};
  if (operation == "build") return buildReply(payload);
  if (operation == "build_xml") return modelReply(payload);
  if (operation == "multi_xml") return multiModelReply(payload);
  return crossSectionReply(payload);
}

}  // namespace pipeline
