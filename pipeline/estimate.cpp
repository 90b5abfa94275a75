/*
 * Reckons triangles and pieces by walking an object's references, without building anything.
 * Estimate::solid looks the object up, lets its family's estimate call back through
 * EstimateContext for the sources, and checks the result against the bounds on the way out, so
 * that the innermost object past a bound fails first. Results are kept by the object's address, so
 * documents must stay in place and unchanged while an Estimate is in use. Box2 carries the plane
 * extents that flat profiles add up.
 */
#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "bounds.h"
#include "families/families.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

bool isPattern(const std::string& type) {
  return type == "rectangularGrid" || type == "grid" || type == "radialArray" || type == "array" ||
         type == "hexagonalGrid";
}

bool isFlat(const std::string& type) {
  return type == "rectangle" || type == "circle" || type == "triangle2d" || type == "merge2d" || type == "slice" ||
         type == "text" || type == "svg";
}

// The pieces of one object past bounds::kCopies, named by where they multiply.
void boundPieces(const std::string& type, double pieces) {
  if (pieces <= bounds::kCopies) return;
  const char* through = isPattern(type)            ? "copies through nested patterns"
                        : type == "includepart"    ? "copies through included parts"
                                                   : "copies through its sources";
  std::ostringstream message;
  // Whole digits: 25000000 would otherwise print as 2.5e+07.
  message.precision(0);
  message << std::fixed << through << ": " << pieces << " is more than " << bounds::kCopies;
  throw std::runtime_error(message.str());
}

bool buildsInItsDocument(const json& object) {
  return !read::text(object, "vid", "").empty() && read::flag(object, "visible", true) &&
         read::text(object, "type", "") != "parameter";
}

}  // namespace

Box2 Box2::of(double x0, double y0, double x1, double y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), true};
}

// An unknown box is neutral, so a union can start from a default Box2.
Box2 Box2::united(const Box2& other) const {
  if (!known) return other;
  if (!other.known) return *this;
  return of(std::min(min_x, other.min_x), std::min(min_y, other.min_y), std::max(max_x, other.max_x),
            std::max(max_y, other.max_y));
}

Box2 Box2::grown(double by) const {
  return known && by > 0 ? of(min_x - by, min_y - by, max_x + by, max_y + by) : *this;
}

// Going through `of` puts the corners back in order under a negative factor: x from 1 to 3 scaled
// by -2 gives -6 to -2.
Box2 Box2::scaled(double fx, double fy) const {
  return known ? of(min_x * fx, min_y * fy, max_x * fx, max_y * fy) : *this;
}

// The box around the four turned corners, which can be larger than the turned shape. With d = (0,
// 1), the box from (0, 0) to (2, 1) becomes (-1, 0) to (0, 2).
Box2 Box2::rotated(double degrees) const {
  if (!known || degrees == 0) return *this;
  const kernel::Vec2 d = kernel::directionAt(degrees);
  Box2 out;
  for (const double x : {min_x, max_x}) {
    for (const double y : {min_y, max_y}) {
      const double rx = d.x * x - d.y * y, ry = d.y * x + d.x * y;
      out = out.united(of(rx, ry, rx, ry));
    }
  }
  return out;
}

Box2 Box2::translated(double dx, double dy) const {
  return known ? of(min_x + dx, min_y + dy, max_x + dx, max_y + dy) : *this;
}

std::vector<std::string> distinctVids(const std::vector<std::string>& vids) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& vid : vids) {
    if (seen.insert(vid).second) out.push_back(vid);
  }
  return out;
}

// A vid listed twice is summed twice here, unlike in profilesTogether; estimateBoolean cuts each
// of its lists to distinct vids first.
Cost EstimateContext::together(const std::vector<std::string>& vids) {
  Cost sum{0, 0};
  for (const std::string& vid : vids) {
    const Cost source = solid(vid);
    sum.triangles += source.triangles;
    sum.pieces += source.pieces;
  }
  sum.pieces = std::max(sum.pieces, 1.0);
  return sum;
}

ProfileCost EstimateContext::profilesTogether(const std::vector<std::string>& vids) {
  ProfileCost sum;
  for (const std::string& vid : distinctVids(vids)) {
    const ProfileCost p = profile(vid);
    sum.points += p.points;
    sum.rings += p.rings;
    sum.triangles += p.triangles;
    sum.box = sum.box.united(p.box);
  }
  return sum;
}

const json* Estimate::find(const json& document, const std::string& vid) {
  auto [index, added] = indexes_.try_emplace(&document);
  if (added) {
    const json& objects = read::member(document, "objects");
    if (objects.is_array()) {
      // Of objects that share a vid, try_emplace keeps the first.
      for (const json& o : objects) index->second.try_emplace(read::text(o, "vid", ""), &o);
    }
  }
  // Objects without a vid are indexed under the empty text, so an empty reference is turned away
  // here instead of finding one of them.
  const auto it = vid.empty() ? index->second.end() : index->second.find(vid);
  return it == index->second.end() ? nullptr : it->second;
}

// Call leave only after a true result: a refusal adds nothing to walking_ or depth_, and leave
// would then erase the mark of the walk that still holds the object.
bool Estimate::enter(const json& object) {
  if (depth_ >= bounds::kReferences || !walking_.insert(&object).second) return false;
  ++depth_;
  return true;
}

void Estimate::leave(const json& object) {
  walking_.erase(&object);
  --depth_;
}

Cost Estimate::solid(const json& document, const std::string& vid) {
  const json* object = find(document, vid);
  if (!object) return {0, 0};
  if (const auto failed = failures_.find(object); failed != failures_.end()) std::rethrow_exception(failed->second);
  if (const auto known = solids_.find(object); known != solids_.end()) return known->second;
  // This zero is not stored, as it holds only for the current walk.
  if (!enter(*object)) return {0, 0};
  const std::string type = read::text(*object, "type", "");
  try {
    const Cost cost = namingFailures(vid, [&] {
      EstimateContext context{*this, document};
      const Family* family = familyOf(type);
      const Cost c = family ? family->estimate(context, type, *object) : Cost{};
      boundPieces(type, c.pieces);
      bounds::boundedTriangles(c.triangles, c.what.empty() ? type + " with what it is built from" : c.what);
      return c;
    });
    leave(*object);
    return solids_[object] = cost;
  } catch (...) {
    // Unwinding the walk here keeps the Estimate usable after a failure, which visibleObjects
    // needs when it skips failed objects.
    leave(*object);
    failures_[object] = std::current_exception();
    throw;
  }
}

ProfileCost Estimate::profile(const json& document, const std::string& vid) {
  const json* object = find(document, vid);
  const std::string type = object ? read::text(*object, "type", "") : "";
  // A missing object has the type "", which is not flat, so object is not null past this check.
  if (!isFlat(type)) return {};
  if (const auto known = profiles_.find(object); known != profiles_.end()) return known->second;
  if (!enter(*object)) return {};
  try {
    const ProfileCost cost = namingFailures(vid, [&] {
      EstimateContext context{*this, document};
      return estimateFlatProfile(context, type, *object);
    });
    leave(*object);
    return profiles_[object] = cost;
  } catch (...) {
    leave(*object);
    throw;
  }
}

Cost Estimate::visibleObjects(const json& document, bool skip_failures) {
  Cost sum{0, 0};
  const json& objects = read::member(document, "objects");
  if (!objects.is_array()) return sum;
  for (const json& object : objects) {
    if (!buildsInItsDocument(object)) continue;
    try {
      const Cost cost = solid(document, read::text(object, "vid", ""));
      sum.triangles += cost.triangles;
      sum.pieces += cost.pieces;
    } catch (const std::exception&) {
      if (!skip_failures) throw;
    }
  }
  return sum;
}

bool Estimate::includesLeft() const { return includes_ < bounds::kIncludes; }

// The inner Estimate starts with empty maps but takes over the depth and counts one more include,
// so both bounds hold along a chain of nested documents. It does not ask includesLeft itself, and
// a failure inside passes on to the caller.
Cost Estimate::includedDocument(const json& included) {
  Estimate inner(segments_);
  inner.includes_ = includes_ + 1;
  inner.depth_ = depth_;
  return inner.visibleObjects(included, false);
}

}  // namespace pipeline
