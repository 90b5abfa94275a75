#include "pipeline.h"

#include <algorithm>
#include <exception>

#include "families/families.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

using FamilyBuilder = kernel::Solid (*)(BuildContext&, const std::string&, const json&);

const std::map<std::string, FamilyBuilder>& families() {
  static const std::map<std::string, FamilyBuilder> table{
      {"cube", buildPrimitive},       {"cylinder", buildPrimitive},      {"cone", buildPrimitive},
      {"sphere", buildPrimitive},     {"torus", buildPrimitive},         {"triangle", buildPrimitive},
      {"union", buildModifier},       {"subtract", buildModifier},       {"intersect", buildModifier},
      {"stretch", buildModifier},     {"mirror", buildModifier},         {"rectangularGrid", buildModifier},
      {"grid", buildModifier},        {"radialArray", buildModifier},    {"array", buildModifier},
      {"hexagonalGrid", buildModifier},
  };
  return table;
}

// Placed in the plane by their own rule, not by rotate and move.
bool isFlatType(const std::string& type) {
  return type == "rectangle" || type == "circle" || type == "triangle2d" || type == "merge2d" || type == "slice";
}

}  // namespace

kernel::Solid RamuPipeline::build(const std::string& document_text, const std::string& vid) {
  solid_cache_.clear();
  json document = json::parse(document_text, nullptr, false);
  if (document.is_discarded()) return kernel::Solid();
  resolveDocumentExpressions(document);
  resolveDropdownTexts(document);
  return buildObject(document, vid);
}

kernel::Solid RamuPipeline::buildWholeDocument(const json& document) {
  std::vector<kernel::Solid> parts;
  const json& objects = read::member(document, "objects");
  if (!objects.is_array()) return kernel::Solid();
  for (const json& object : objects) {
    const std::string vid = read::text(object, "vid", "");
    if (vid.empty() || !read::flag(object, "visible", true) || read::text(object, "type", "") == "parameter") continue;
    try {
      parts.push_back(buildObject(document, vid));
    } catch (const std::exception&) {
      // One object that fails to build leaves the rest of the document standing.
    }
  }
  return kernel::Solid::unionAll(std::move(parts));
}

kernel::Solid RamuPipeline::buildObject(const json& document, const std::string& vid) {
  if (vid == "_all_") return buildWholeDocument(document);
  if (const auto cached = solid_cache_.find(vid); cached != solid_cache_.end()) return cached->second;
  // An object that reaches itself through its references gets nothing for the repeated reference.
  if (std::find(in_progress_.begin(), in_progress_.end(), vid) != in_progress_.end()) return kernel::Solid();
  const json* object = findObjectByVid(document, vid);
  if (!object) return solid_cache_[vid] = kernel::Solid();

  const std::string type = read::text(*object, "type", "");
  kernel::Solid solid;
  if (const auto family = families().find(type); family != families().end()) {
    BuildContext context{*this, document};
    in_progress_.push_back(vid);
    try {
      solid = family->second(context, type, *object);
    } catch (...) {
      in_progress_.pop_back();
      throw;
    }
    in_progress_.pop_back();
  }
  if (!isFlatType(type)) solid = apply3DTransforms(solid, *object);
  if (want_colors_) solid = applyColorProps(solid, *object);
  return solid_cache_[vid] = solid;
}

const json* findObjectByVid(const json& document, const std::string& vid) {
  const json& objects = read::member(document, "objects");
  if (vid.empty() || !objects.is_array()) return nullptr;
  for (const json& object : objects) {
    if (read::text(object, "vid", "") == vid) return &object;
  }
  return nullptr;
}

kernel::Solid apply3DTransforms(const kernel::Solid& solid, const json& object) {
  if (solid.isEmpty()) return solid;
  const json& rotate = read::member(object, "rotate");
  const json& move = read::member(object, "move");
  const double rx = read::number(rotate, "x", 0), ry = read::number(rotate, "y", 0), rz = read::number(rotate, "z", 0);
  const double mx = read::number(move, "x", 0), my = read::number(move, "y", 0), mz = read::number(move, "z", 0);
  kernel::Solid placed = solid;
  if (rx != 0 || ry != 0 || rz != 0) placed = placed.transformed(kernel::Affine::rotationXYZ(rx, ry, rz));
  if (mx != 0 || my != 0 || mz != 0) placed = placed.translated({mx, my, mz});
  return placed;
}

}  // namespace pipeline
