#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Solid;

// Each source once.
std::vector<Solid> sources(BuildContext& context, const json& object, const char* key) {
  std::vector<Solid> out;
  for (const std::string& vid : distinctVids(read::vidList(object, key))) {
    out.push_back(context.pipeline.buildObject(context.document, vid));
  }
  return out;
}

Solid joined(BuildContext& context, const json& object, const char* key) {
  return Solid::unionAll(sources(context, object, key));
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

kernel::Vec3 mirrorNormal(const json& object) {
  const std::string axis = lowerCase(read::text(read::member(object, "mirror"), "axis", "x"));
  if (axis == "y") return {0, 1, 0};
  if (axis == "z") return {0, 0, 1};
  return {1, 0, 0};
}

std::string copiesOfTriangles(double n, double triangles) {
  std::ostringstream text;
  text.precision(0);
  text << std::fixed << n << " copies of " << triangles << " triangles";
  return text.str();
}

// n copies of every non-empty source, made by place(source, i); their triangles are bounded before any is made.
template <class Place>
Solid copiesOf(BuildContext& context, const json& object, int n, Place place) {
  std::vector<Solid> copies;
  for (const Solid& source : sources(context, object, "baseObjects")) {
    if (source.isEmpty()) continue;
    bounds::boundedTriangles(static_cast<double>(n) * source.numTri(), copiesOfTriangles(n, source.numTri()));
    for (int i = 0; i < n; ++i) copies.push_back(place(source, i));
  }
  return Solid::unionAll(std::move(copies));
}

// Copies of every source of baseObjects at the offsets of a rows by columns pattern, all in one union.
Solid grid(BuildContext& context, const json& object, int default_size, bool shift_odd_rows) {
  const std::pair<int, int> size = gridSize(object, default_size);
  const int rows = size.first, columns = size.second;
  const json& g = read::member(object, "grid");
  const double x = read::number(g, "x", read::number(g, "width", 10));
  const double y = read::number(g, "y", read::number(g, "length", 10));
  if (rows <= 0 || columns <= 0) return Solid();
  return copiesOf(context, object, rows * columns, [&](const Solid& source, int i) {
    const int r = i / columns, c = i % columns;
    const double shift = shift_odd_rows && r % 2 == 1 ? x / 2 : 0;
    return source.translated({c * x + shift, r * y, 0});
  });
}

// n copies turned about z in steps of angle / (n - 1) and set out on a circle, rising by height / (n - 1).
Solid radialArray(BuildContext& context, const json& object) {
  const int n = radialCount(object);
  const json& g = read::member(object, "grid");
  const double angle = read::number(g, "angle", read::number(g, "degree", 360));
  const double height = read::number(g, "height", 0), radius = read::number(g, "radius", 0);
  const double angle_step = n >= 2 ? angle / (n - 1) : 0, height_step = n >= 2 ? height / (n - 1) : 0;
  return copiesOf(context, object, n, [&](const Solid& source, int i) {
    const double degrees = i * angle_step;
    const kernel::Vec2 at = kernel::directionAt(degrees);
    const auto turn = kernel::Affine::rotationXYZ(0, 0, degrees)
                          .then(kernel::Affine::translation({radius * at.x, radius * at.y, i * height_step}));
    return source.transformed(turn);
  });
}

// The older array: n copies moved, not turned, onto the circle of the radius about z, in steps of
// angle / (n - 1); no copies without a count.
Solid circleArray(BuildContext& context, const json& object, const json& record) {
  const int n = olderArrayCount(record);
  if (n <= 0) return Solid();
  const double angle = read::number(record, "angle", 0), radius = read::number(record, "radius", 0);
  const double angle_step = n >= 2 ? angle / (n - 1) : 0;
  return copiesOf(context, object, n, [&](const Solid& source, int i) {
    const kernel::Vec2 at = kernel::directionAt(i * angle_step);
    return source.translated({radius * at.x, radius * at.y, 0});
  });
}

}  // namespace

Solid buildModifier(BuildContext& context, const std::string& type, const json& object) {
  if (type == "stretch") {
    const json& scale = read::member(object, "scale");
    const kernel::Vec3 f{read::number(scale, "x", 100) / 100, read::number(scale, "y", 100) / 100,
                         read::number(scale, "z", 100) / 100};
    // A factor of 0 flattens the solid into something without volume: nothing is left.
    if (f.x == 0 || f.y == 0 || f.z == 0) return Solid();
    return joined(context, object, "baseObjects").transformed(kernel::Affine::scaling(f));
  }
  if (type == "mirror") {
    return joined(context, object, "baseObjects").transformed(kernel::Affine::mirror(mirrorNormal(object)));
  }
  if (type == "hexagonalGrid") return grid(context, object, 4, true);
  if (type == "rectangularGrid" || type == "grid") return grid(context, object, 3, false);
  if (const json* record = olderArray(object)) return circleArray(context, object, *record);
  return radialArray(context, object);
}

Cost estimateModifier(EstimateContext& context, const std::string& type, const json& object) {
  const std::vector<std::string> vids = distinctVids(read::vidList(object, "baseObjects"));
  if (type == "stretch") {
    const json& scale = read::member(object, "scale");
    const bool flattened = read::number(scale, "x", 100) == 0 || read::number(scale, "y", 100) == 0 ||
                           read::number(scale, "z", 100) == 0;
    return flattened ? Cost{} : context.together(vids);
  }
  if (type == "mirror") return context.together(vids);
  const double n = ownCopies(object);
  // A grid without rows or columns, and an older array without a count, copy nothing.
  if (n <= 0) return {};
  Cost cost = context.together(vids);
  cost.what = copiesOfTriangles(n, cost.triangles);
  cost.triangles *= n;
  cost.pieces *= n;
  return cost;
}

}  // namespace pipeline
