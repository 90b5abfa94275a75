#pragma once
// One pipeline instance: settings, the per-build cache, and the object builder that turns one object of
// a document into a solid.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel.h"

namespace pipeline {

using json = nlohmann::json;

class RamuPipeline {
 public:
  void setDefaultCircularSegments(int count) { default_segments_ = count; }
  void setWantColors(bool on) { want_colors_ = on; }
  int defaultCircularSegments() const { return default_segments_; }

  // Parses and resolves the document text, then builds vid ("_all_": every visible object). Text that is
  // not JSON gives an empty solid; failures after parsing are thrown.
  kernel::Solid build(const std::string& document_text, const std::string& vid);

  // The placed (and, with colours on, coloured) solid of one object of a resolved document; built once
  // per build, later references get the cached copy. A missing object gives an empty solid.
  kernel::Solid buildObject(const json& document, const std::string& vid);

 private:
  kernel::Solid buildWholeDocument(const json& document);

  int default_segments_ = 64;
  bool want_colors_ = false;
  std::map<std::string, kernel::Solid> solid_cache_;
  std::vector<std::string> in_progress_;
};

// The first object whose vid equals vid; objects with an empty vid never match.
const json* findObjectByVid(const json& document, const std::string& vid);

// Rotation (about z, then y, then x, in degrees) and then the move of the object.
kernel::Solid apply3DTransforms(const kernel::Solid& solid, const json& object);

// The object's colour on every vertex; without a usable colour, sources' colours are kept, and a solid
// without any gets green.
kernel::Solid applyColorProps(const kernel::Solid& solid, const json& object);

}  // namespace pipeline
