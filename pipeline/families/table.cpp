/*
 * Maps an object's type text to the pair of functions that build it and estimate its cost. Related
 * types share one pair, which is why the type is passed on to those functions: sweeps and reliefs
 * branch on it again.
 */
#include <map>

#include "families/families.h"

namespace pipeline {

// Returns null for an unlisted type, so callers must test the result. The pointer refers to a
// static object and is not the caller's to free.
const Family* familyOf(const std::string& type) {
  static const Family primitive{buildPrimitive, estimatePrimitive}, boolean{buildBoolean, estimateBoolean},
      modifier{buildModifier, estimateModifier}, flat{buildFlat, estimateFlat}, plate{buildPlate, estimatePlate},
      sweep{buildSweep, estimateSweep}, thread{buildThread, estimateThread}, import{buildImport, estimateImport},
      relief{buildRelief, estimateRelief};
  // Keys match exactly, including case. A new type needs an entry here as well as a branch in its
  // family.
  static const std::map<std::string, const Family*> table{
      {"cube", &primitive},       {"cylinder", &primitive},      {"cone", &primitive},
      {"sphere", &primitive},     {"torus", &primitive},         {"triangle", &primitive},
      {"union", &boolean},        {"subtract", &boolean},        {"intersect", &boolean},
      {"stretch", &modifier},     {"mirror", &modifier},         {"rectangularGrid", &modifier},
      {"grid", &modifier},        {"radialArray", &modifier},    {"array", &modifier},
      {"hexagonalGrid", &modifier},
      {"rectangle", &flat},       {"circle", &flat},             {"triangle2d", &flat},
      {"merge2d", &flat},         {"slice", &flat},              {"text", &flat},
      {"svg", &flat},             {"plate", &plate},             {"lathe", &sweep},
      {"loft", &sweep},           {"extrudetwist", &sweep},      {"thread", &thread},
      {"polygons", &import},      {"includepart", &import},      {"bumpmesh", &relief},
      {"bumpmeshCylinder", &relief},
  };
  const auto it = table.find(type);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace pipeline
