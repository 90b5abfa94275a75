/*
 * Building an object is a recursion that starts from a document and ends in one solid or profile.
 * The document is resolved first; then buildObject or resolve2D finds the object by its vid and
 * hands it to the code for its type, which can come back through the BuildContext for further
 * objects. Results are cached by vid alone, so startBuild has to run before another document is
 * built. The in-progress list ends cycles, while the depth counters limit nesting and tell an
 * outermost request, which is estimated first, from a nested one.
 */
#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "families/families.h"
#include "bounds.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

// Runs work with vid marked as in progress; depth counts the objects in progress, those of including
// documents too.
template <class Work>
auto whileInProgress(std::vector<std::string>& in_progress, int& depth, const std::string& vid, Work work) {
  // Checked before anything is pushed, so a refusal leaves the list and the counter as they were.
  if (depth >= bounds::kReferences) {
    throw std::runtime_error("objects built inside one another deeper than " + std::to_string(bounds::kReferences) +
                             " levels");
  }
  in_progress.push_back(vid);
  ++depth;
  try {
    auto result = work();
    --depth;
    in_progress.pop_back();
    return result;
  } catch (...) {
    // The instance goes on after a failure, with fewer segments or the next object. A vid left in
    // the list would then pass for a cycle and build as nothing, and a depth above 0 would switch
    // the estimate off.
    --depth;
    in_progress.pop_back();
    throw;
  }
}

}  // namespace

json resolvedDocument(json document) {
  bounds::checkNesting(document);
  resolveDocumentExpressions(document);
  resolveDropdownTexts(document);
  return document;
}

std::optional<json> parseDocument(const std::string& document_text) {
  json document = json::parse(document_text, nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return resolvedDocument(std::move(document));
}

void RamuPipeline::startBuild() {
  solid_cache_.clear();
  profile_cache_.clear();
  // indexOf knows a document by its address alone, and a new document can lie where the last one
  // lay.
  index_ = Index();
  bounds::bounded(default_segments_, bounds::kSegments, "segments");
  // The estimate is made for one segment count, so it is made anew once the count has passed its
  // bound.
  estimate_ = Estimate(default_segments_);
  kernel::limitCrossings(bounds::kCrossings);
}

kernel::Solid RamuPipeline::build(const std::string& document_text, const std::string& vid) {
  startBuild();
  // Noted again in every round of withinTriangles, so the count of the last round is the one
  // reported.
  segments_built_ = default_segments_;
  const std::optional<json> document = parseDocument(document_text);
  return document ? buildObject(*document, vid) : kernel::Solid();
}

kernel::Solid RamuPipeline::buildParsed(json document, const std::string& vid) {
  startBuild();
  segments_built_ = default_segments_;
  // Kept in a variable until the build ends, because the index holds pointers into it.
  const json resolved = resolvedDocument(std::move(document));
  return buildObject(resolved, vid);
}

kernel::Solid RamuPipeline::buildWithinTriangles(const std::string& document_text, const std::string& vid) {
  return withinTriangles([&] { return build(document_text, vid); });
}

kernel::Solid RamuPipeline::buildParsedWithinTriangles(const json& document, const std::string& vid) {
  // Each round gets a fresh copy of the document, since resolving changes the copy it is given.
  return withinTriangles([&] { return buildParsed(document, vid); });
}

kernel::Solid RamuPipeline::withinTriangles(const std::function<kernel::Solid()>& buildOnce) {
  const int asked = default_segments_;
  double refused = 0;
  for (int segments = asked;;) {
    default_segments_ = segments;
    double triangles = 0;
    std::exception_ptr failure;
    try {
      kernel::Solid solid = buildOnce();
      default_segments_ = asked;
      return solid;
    } catch (const ObjectFailure& e) {
      // Counts that do not follow the segments (an object's own count, a field's value) are no triangles.
      triangles = e.triangles();
      failure = std::current_exception();
    } catch (const bounds::TooManyTriangles& e) {
      // A whole document's objects together.
      triangles = e.count();
      failure = std::current_exception();
    }
    default_segments_ = asked;
    // Counts that do not follow the segments (copies of an imported mesh) stay as they were.
    if (triangles <= 0 || (refused > 0 && triangles >= refused)) std::rethrow_exception(failure);
    refused = triangles;
    // Triangles grow at most with the square of the segments: this count is the largest for those that
    // do, and too large for those that grow slower, which the next round lowers further.
    const double fitting = std::floor(segments * std::sqrt(bounds::kTriangles / refused) * (1 + 1e-12));
    // With four times the bound at 64 segments, fitting is 64 * 0.5 = 32; the factor just above 1
    // keeps rounding from making that 31. Triangles growing only linearly, twice the bound at 64,
    // take the rounds 45, 37, 34 and 32. The limit of segments - 1 makes every round lower the
    // count, so the loop ends.
    const int lower = static_cast<int>(std::min<double>(segments - 1, fitting));
    // Fewer than three segments make no polygon. The failure thrown is that of the latest round,
    // so its triangles belong to the lowered count.
    if (lower < 3) std::rethrow_exception(failure);
    segments = lower;
  }
}

kernel::Profile RamuPipeline::resolve2DCrossSection(const std::string& document_text, const std::string& vid) {
  startBuild();
  const std::optional<json> document = parseDocument(document_text);
  return document ? resolve2D(*document, vid) : kernel::Profile();
}

void RamuPipeline::startSharedBuild() {
  // Colours have to be on before the first solid is cached: a cached solid is returned without
  // passing the colour step again.
  want_colors_ = true;
  startBuild();
}

bool RamuPipeline::inProgress(const std::string& vid) const {
  return std::find(in_progress_.begin(), in_progress_.end(), vid) != in_progress_.end();
}

const RamuPipeline::Index& RamuPipeline::indexOf(const json& document) {
  if (index_.document == &document) return index_;
  index_ = Index();
  index_.document = &document;
  const json& objects = read::member(document, "objects");
  if (!objects.is_array()) return index_;
  for (const json& object : objects) {
    // try_emplace keeps the first object of a repeated vid, as findObjectByVid does. Objects
    // without a vid land under the empty text, which findObject refuses to look up.
    index_.objects.try_emplace(read::text(object, "vid", ""), &object);
    if (!object.is_object()) continue;
    for (const auto& [key, value] : object.items()) {
      if (!value.is_array()) continue;
      for (const json& item : value) {
        // Any text directly in a list counts, whether or not it is meant as a reference. A union
        // listing "a" twice gives "a" the count 2, so it is not folded but built once and taken
        // from the cache.
        if (item.is_string()) ++index_.references[item.get<std::string>()];
      }
    }
  }
  return index_;
}

const json* RamuPipeline::findObject(const json& document, const std::string& vid) {
  const Index& index = indexOf(document);
  const auto it = vid.empty() ? index.objects.end() : index.objects.find(vid);
  return it == index.objects.end() ? nullptr : it->second;
}

const json* RamuPipeline::foldableBoolean(const json& document, const std::string& vid) {
  if (vid == "_all_" || solid_cache_.count(vid) || inProgress(vid)) return nullptr;
  const json* object = findObject(document, vid);
  // Read after findObject, which brings index_ to this document.
  const auto named = index_.references.find(vid);
  if (!object || (named != index_.references.end() && named->second > 1)) return nullptr;
  const std::string type = read::text(*object, "type", "");
  return type == "union" || type == "subtract" || type == "intersect" ? object : nullptr;
}

void RamuPipeline::asObject(const std::string& vid, const std::function<void()>& work) {
  namingFailures(vid, [&] {
    whileInProgress(in_progress_, depth_, vid, [&] {
      work();
      // whileInProgress stores what work returns, so a value stands in for void.
      return true;
    });
    return true;
  });
}

kernel::Profile RamuPipeline::resolve2D(const json& document, const std::string& vid) {
  if (const auto cached = profile_cache_.find(vid); cached != profile_cache_.end()) return cached->second;
  // The list is shared with the solids, so a cycle running through both kinds ends here too. The
  // empty profile is not cached; the object in progress stores its own result when done.
  if (inProgress(vid)) return kernel::Profile();
  const json* object = findObject(document, vid);
  if (!object) return profile_cache_[vid] = kernel::Profile();
  if (outermost()) estimate_.profile(document, vid);
  BuildContext context{*this, document};
  const std::string type = read::text(*object, "type", "");
  return profile_cache_[vid] = namingFailures(vid, [&] {
           return whileInProgress(in_progress_, depth_, vid, [&] { return flatProfile(context, type, *object); });
         });
}

// The document has to be resolved already, as nothing on this path resolves it.
kernel::Solid RamuPipeline::buildIncludedDocument(const json& document) {
  if (include_depth_ >= bounds::kIncludes) {
    throw std::runtime_error("included parts nested deeper than " + std::to_string(bounds::kIncludes) + " levels");
  }
  std::map<std::string, kernel::Solid> solids;
  std::map<std::string, kernel::Profile> profiles;
  std::vector<std::string> in_progress;
  Index index;
  // The in-progress list is exchanged too: an included "a" inside the caller's "a" is another
  // object, not a cycle. depth_ stays, so nesting is counted across documents. Calling swap a
  // second time puts everything back.
  const auto swap = [&] {
    solid_cache_.swap(solids);
    profile_cache_.swap(profiles);
    in_progress_.swap(in_progress);
    std::swap(index_, index);
  };
  swap();
  ++include_depth_;
  const auto restore = [&] {
    --include_depth_;
    swap();
  };
  try {
    kernel::Solid solid = buildWholeDocument(document, false);
    restore();
    return solid;
  } catch (...) {
    restore();
    throw;
  }
}

kernel::Solid RamuPipeline::buildWholeDocument(const json& document, bool skip_failures) {
  std::vector<kernel::Solid> parts;
  const json& objects = read::member(document, "objects");
  if (!objects.is_array()) return kernel::Solid();
  // The objects left out for their own bounds cost nothing; the union of the rest is one solid.
  if (outermost()) bounds::boundedTriangles(estimate_.visibleObjects(document, skip_failures).triangles, "the whole document");
  for (const json& object : objects) {
    const std::string vid = read::text(object, "vid", "");
    // Hidden objects are left out of the union only; a visible object that names one still gets it
    // from buildObject.
    if (vid.empty() || !read::flag(object, "visible", true) || read::text(object, "type", "") == "parameter") continue;
    try {
      parts.push_back(buildObject(document, vid));
    } catch (const std::exception&) {
      // In the whole document, one object that fails to build leaves the rest standing.
      if (!skip_failures) throw;
    }
  }
  return kernel::Solid::unionAll(std::move(parts));
}

kernel::Solid RamuPipeline::buildObject(const json& document, const std::string& vid) {
  if (vid == "_all_") return buildWholeDocument(document, true);
  if (const auto cached = solid_cache_.find(vid); cached != solid_cache_.end()) return cached->second;
  // An object that reaches itself through its references gets nothing for the repeated reference.
  if (inProgress(vid)) return kernel::Solid();
  const json* object = findObject(document, vid);
  // Cached as empty, so further references to a missing object skip the lookup.
  if (!object) return solid_cache_[vid] = kernel::Solid();
  // Past a bound it fails here, before any of it is built.
  if (outermost()) estimate_.solid(document, vid);

  const std::string type = read::text(*object, "type", "");
  // The right side is evaluated before the cache entry is made, so a failure leaves no entry
  // behind and a later reference tries again.
  return solid_cache_[vid] = namingFailures(vid, [&] {
           kernel::Solid solid;
           // A type without a family leaves the solid empty.
           if (const Family* family = familyOf(type)) {
             BuildContext context{*this, document};
             solid = whileInProgress(in_progress_, depth_, vid, [&] { return family->build(context, type, *object); });
           }
           // The cached solid is already placed, and coloured when colours are on, so whoever
           // takes it as a source must not apply this object's placement again. These steps run
           // after the object has left the in-progress list but still inside namingFailures, so
           // their failures carry its vid.
           if (!isPlacedInThePlane(type)) solid = apply3DTransforms(solid, *object);
           if (want_colors_) solid = applyColorProps(solid, *object);
           bounds::checkBuilt(solid);
           return solid;
         });
}

const json* findObjectByVid(const json& document, const std::string& vid) {
  const json& objects = read::member(document, "objects");
  if (vid.empty() || !objects.is_array()) return nullptr;
  for (const json& object : objects) {
    // The pointer leads into the document and holds only while its objects stay where they are.
    if (read::text(object, "vid", "") == vid) return &object;
  }
  return nullptr;
}

std::optional<kernel::Affine> placementOf(const json& object) {
  const json& rotate = read::member(object, "rotate");
  const json& move = read::member(object, "move");
  const double rx = read::number(rotate, "x", 0), ry = read::number(rotate, "y", 0), rz = read::number(rotate, "z", 0);
  const double mx = read::number(move, "x", 0), my = read::number(move, "y", 0), mz = read::number(move, "z", 0);
  // Compared exactly with 0, so a turn of 360 degrees still counts as a turn and goes through a
  // map.
  const bool turned = rx != 0 || ry != 0 || rz != 0, moved = mx != 0 || my != 0 || mz != 0;
  if (!turned && !moved) return std::nullopt;
  // One map: the move adds the same digits to the turned corners as a second map would.
  const kernel::Affine turn = turned ? kernel::Affine::rotationXYZ(rx, ry, rz) : kernel::Affine();
  // Turning first keeps the move along the document's axes: with 90 degrees about z and a move of
  // 10 in x, the corner (1, 0, 0) turns to (0, 1, 0) and ends at (10, 1, 0). The other order would
  // give (0, 11, 0).
  return moved ? turn.then(kernel::Affine::translation({mx, my, mz})) : turn;
}

kernel::Solid apply3DTransforms(const kernel::Solid& solid, const json& object) {
  if (solid.isEmpty()) return solid;
  const std::optional<kernel::Affine> placement = placementOf(object);
  return placement ? solid.transformed(*placement) : solid;
}

}  // namespace pipeline
