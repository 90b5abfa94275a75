#include <cctype>
#include <vector>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Solid;

std::vector<Solid> sources(BuildContext& context, const json& object, const char* key) {
  std::vector<Solid> out;
  for (const std::string& vid : read::vidList(object, key)) out.push_back(context.pipeline.buildObject(context.document, vid));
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

// Copies of every source of baseObjects at the offsets of a rows by columns pattern, all in one union.
Solid grid(BuildContext& context, const json& object, int default_size, bool shift_odd_rows) {
  const json& g = read::member(object, "grid");
  const int rows = read::integer(g, "rows", default_size), columns = read::integer(g, "columns", default_size);
  bounds::boundedProduct(rows, columns, bounds::kCopies, "grid.rows x grid.columns");
  const double x = read::number(g, "x", read::number(g, "width", 10));
  const double y = read::number(g, "y", read::number(g, "length", 10));
  std::vector<Solid> copies;
  for (const Solid& source : sources(context, object, "baseObjects")) {
    if (source.isEmpty()) continue;
    for (int r = 0; r < rows; ++r) {
      const double shift = shift_odd_rows && r % 2 == 1 ? x / 2 : 0;
      for (int c = 0; c < columns; ++c) copies.push_back(source.translated({c * x + shift, r * y, 0}));
    }
  }
  return Solid::unionAll(std::move(copies));
}

// n copies turned about z in steps of angle / (n - 1) and set out on a circle, rising by height / (n - 1).
Solid radialArray(BuildContext& context, const json& object) {
  const json& g = read::member(object, "grid");
  int n = read::integer(g, "count", read::integer(g, "instanceCount", 6));
  if (n <= 0) n = 6;
  bounds::bounded(n, bounds::kCopies, "grid.count");
  const double angle = read::number(g, "angle", read::number(g, "degree", 360));
  const double height = read::number(g, "height", 0), radius = read::number(g, "radius", 0);
  const double angle_step = n >= 2 ? angle / (n - 1) : 0, height_step = n >= 2 ? height / (n - 1) : 0;
  std::vector<Solid> copies;
  for (const Solid& source : sources(context, object, "baseObjects")) {
    if (source.isEmpty()) continue;
    for (int i = 0; i < n; ++i) {
      const double degrees = i * angle_step;
      const kernel::Vec2 at = kernel::directionAt(degrees);
      const auto turn = kernel::Affine::rotationXYZ(0, 0, degrees)
                            .then(kernel::Affine::translation({radius * at.x, radius * at.y, i * height_step}));
      copies.push_back(source.transformed(turn));
    }
  }
  return Solid::unionAll(std::move(copies));
}

}  // namespace

Solid buildModifier(BuildContext& context, const std::string& type, const json& object) {
  if (type == "union") return joined(context, object, "baseObjects");
  if (type == "subtract" || type == "intersect") {
    const Solid base = joined(context, object, "baseObjects");
    const Solid tools = joined(context, object, type == "subtract" ? "subtractObjects" : "intersectObjects");
    if (base.isEmpty() || tools.isEmpty()) return base;
    return type == "subtract" ? base.difference(tools) : base.intersection(tools);
  }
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
  return radialArray(context, object);
}

}  // namespace pipeline
