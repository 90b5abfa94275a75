#pragma once
// One pipeline instance: settings, the per-build cache, and the object builder that turns one object of
// a document into a solid.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "bounds.h"
#include "estimate.h"
#include "kernel.h"

namespace pipeline {

using json = nlohmann::json;

// A failure while building an object, named by the innermost object that failed.
class ObjectFailure : public std::runtime_error {
 public:
  ObjectFailure(const std::string& vid, const std::string& what, double triangles = 0)
      : std::runtime_error("object \"" + vid + "\": " + what), triangles_(triangles) {}
  // The triangles when the failure was that of the triangle bound, else 0.
  double triangles() const { return triangles_; }

 private:
  double triangles_;
};

// Runs the building (or the estimate) of one object; a failure not yet named by an object gets its vid.
template <class Work>
auto namingFailures(const std::string& vid, Work work) {
  try {
    return work();
  } catch (const ObjectFailure&) {
    throw;
  } catch (const bounds::TooManyTriangles& e) {
    throw ObjectFailure(vid, e.what(), e.count());
  } catch (const std::exception& e) {
    throw ObjectFailure(vid, e.what());
  }
}

class RamuPipeline {
 public:
  void setDefaultCircularSegments(int count) { default_segments_ = count; }
  void set2DPlateThickness(double thickness) { plate_thickness_ = thickness; }
  void setWantColors(bool on) { want_colors_ = on; }
  int defaultCircularSegments() const { return default_segments_; }
  double plateThickness2D() const { return plate_thickness_; }

  // Parses and resolves the document text, then builds vid ("_all_": every visible object). Text that is
  // not JSON gives an empty solid; failures after parsing are thrown. What an object asked for costs is
  // estimated before it is built: past a bound it fails at once (see Estimate), and so does a whole
  // document whose objects' triangles together pass bounds::kTriangles.
  kernel::Solid build(const std::string& document_text, const std::string& vid);
  // The same for a parsed document, not yet resolved.
  kernel::Solid buildParsed(json document, const std::string& vid);

  // build, and where the object's triangles would pass bounds::kTriangles, build again with the segment count
  // lowered to the largest under that bound (while lowering lessens them); segmentsBuilt() tells the count.
  // The instance's own count stays.
  kernel::Solid buildWithinTriangles(const std::string& document_text, const std::string& vid);
  kernel::Solid buildParsedWithinTriangles(const json& document, const std::string& vid);
  int segmentsBuilt() const { return segments_built_; }

  // The placed (and, with colours on, coloured) solid of one object of a resolved document; built once
  // per build, later references get the cached copy. A missing object gives an empty solid. An object asked
  // for from outside a build is estimated first.
  kernel::Solid buildObject(const json& document, const std::string& vid);

  // The placed profile of one 2D object of the document text; anything else gives an empty profile. Both
  // caches start empty, so a contour never shows solids of an earlier document.
  kernel::Profile resolve2DCrossSection(const std::string& document_text, const std::string& vid);

  // The placed profile of one 2D object of a resolved document, resolved once per build.
  kernel::Profile resolve2D(const json& document, const std::string& vid);

  // Every visible object of an included document, built with caches of its own (its vids may repeat the
  // including document's); the caller's caches are back afterwards. A failing object fails the whole, and
  // so do included documents nested deeper than bounds::kIncludes.
  kernel::Solid buildIncludedDocument(const json& document);

  // For the 3MF writer: switches colours on and starts one shared cache for several builds.
  void startSharedBuild();
  // The triangles building vid of the resolved document would make, estimated; past a bound a failure.
  double estimatedTriangles(const json& document, const std::string& vid) { return estimate_.solid(document, vid).triangles; }

  bool wantColors() const { return want_colors_; }

  // For the boolean planner: the union, subtract or intersect object of vid when its tree may be folded into
  // the tree of the object that names it: not built yet, not in progress, and no other reference of the
  // document names it. Null when it is to be built by buildObject.
  const json* foldableBoolean(const json& document, const std::string& vid);

  // Runs work as building vid runs a family: marked in progress one level deeper, failures named by vid.
  void asObject(const std::string& vid, const std::function<void()>& work);

 private:
  // buildOnce() at the instance's segments, and again at fewer while its triangles pass the bound.
  kernel::Solid withinTriangles(const std::function<kernel::Solid()>& buildOnce);
  kernel::Solid buildWholeDocument(const json& document, bool skip_failures);
  // Objects asked for from outside a build, not as sources of another one.
  bool outermost() const { return depth_ == 0 && include_depth_ == 0; }
  bool inProgress(const std::string& vid) const;
  const json* findObject(const json& document, const std::string& vid);
  void startBuild();

  int default_segments_ = 64;
  int segments_built_ = 64;
  double plate_thickness_ = 0.001;
  bool want_colors_ = false;
  Estimate estimate_{default_segments_};
  std::map<std::string, kernel::Solid> solid_cache_;
  std::map<std::string, kernel::Profile> profile_cache_;
  // Objects being built or resolved: a reference back to one of them is a cycle and gets nothing.
  std::vector<std::string> in_progress_;
  // Objects in progress and included documents open, those of including documents counted too.
  int depth_ = 0;
  int include_depth_ = 0;
  // The objects of the document being built by vid (the first of each vid) and how often the lists of all
  // objects name each vid, made at its first lookup.
  struct Index {
    const json* document = nullptr;
    std::unordered_map<std::string, const json*> objects;
    std::unordered_map<std::string, int> references;
  };
  const Index& indexOf(const json& document);
  Index index_;
};

// Parses and resolves a document text (expressions, then dropdown texts); null when it is not JSON.
std::optional<json> parseDocument(const std::string& document_text);
// A parsed document resolved as parseDocument resolves a text's.
json resolvedDocument(json document);

// The first object whose vid equals vid; objects with an empty vid never match.
const json* findObjectByVid(const json& document, const std::string& vid);

// The rotation (about z, then y, then x, in degrees) and then the move of a solid object, as one map; none
// when it neither turns nor moves.
std::optional<kernel::Affine> placementOf(const json& object);

// Rotation and then the move of the object.
kernel::Solid apply3DTransforms(const kernel::Solid& solid, const json& object);

// The object's own colour: one that counts (alpha above 0), or none.
std::optional<kernel::Rgb> ownColour(const json& object);

// The object's colour on every vertex; without a usable colour, sources' colours are kept, and a solid
// without any gets green.
kernel::Solid applyColorProps(const kernel::Solid& solid, const json& object);

}  // namespace pipeline
