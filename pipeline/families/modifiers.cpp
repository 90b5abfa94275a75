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

// Rows and columns of a grid pattern, bounded in their product.
std::pair<int, int> gridSize(const json& object, int default_size) {
  const json& g = read::member(object, "grid");
  const int rows = read::integer(g, "rows", default_size), columns = read::integer(g, "columns", default_size);
  bounds::boundedProduct(rows, columns, bounds::kCopies, "grid.rows x grid.columns");
  return {rows, columns};
}

int radialCount(const json& object) {
  const json& g = read::member(object, "grid");
  const int n = read::integer(g, "count", read::integer(g, "instanceCount", 6));
  return bounds::bounded(n <= 0 ? 6 : n, bounds::kCopies, "grid.count");
}

// An older "array" keeps its copies in an `array` record; without one it is a radial array.
const json* olderArray(const json& object) {
  const json& record = read::member(object, "array");
  return read::text(object, "type", "") == "array" && record.is_object() ? &record : nullptr;
}

int olderArrayCount(const json& record) {
  return bounds::bounded(read::integer(record, "count", 0), bounds::kCopies, "array.count");
}

// Copies a pattern object makes of each of its sources; 1 for other types.
double ownCopies(const json& object) {
  const std::string type = read::text(object, "type", "");
  if (const json* record = olderArray(object)) return std::max(olderArrayCount(*record), 1);
  if (type == "radialArray" || type == "array") return radialCount(object);
  const bool hexagonal = type == "hexagonalGrid";
  if (!hexagonal && type != "rectangularGrid" && type != "grid") return 1;
  const auto [rows, columns] = gridSize(object, hexagonal ? 4 : 3);
  return rows > 0 && columns > 0 ? static_cast<double>(rows) * columns : 1;
}

// The copies of the objects at the bottom of an object's references: its own copies times the most that one
// of the objects it names makes. Each object is walked once; a reference back into the walk counts 1.
class NestedCopies {
 public:
  explicit NestedCopies(const json& document) {
    const json& objects = read::member(document, "objects");
    if (!objects.is_array()) return;
    for (const json& o : objects) by_vid_.try_emplace(read::text(o, "vid", ""), &o);
  }

  double of(const json& object, int depth = 0) {
    double most = 1;
    if (depth < bounds::kReferences) {
      for (const auto& [key, value] : object.items()) {
        if (!value.is_array()) continue;
        for (const json& item : value) {
          if (item.is_string()) most = std::max(most, ofVid(item.get<std::string>(), depth));
        }
      }
    }
    return ownCopies(object) * most;
  }

 private:
  double ofVid(const std::string& vid, int depth) {
    const auto object = by_vid_.find(vid);
    if (vid.empty() || object == by_vid_.end()) return 1;
    if (const auto seen = copies_.find(vid); seen != copies_.end()) return seen->second;
    copies_[vid] = 1;
    return copies_[vid] = of(*object->second, depth + 1);
  }

  std::unordered_map<std::string, const json*> by_vid_;
  std::unordered_map<std::string, double> copies_;
};

// Fails at once when the pattern's copies multiplied through the patterns it copies pass bounds::kCopies.
void boundNestedCopies(BuildContext& context, const json& object) {
  const double copies = NestedCopies(context.document).of(object);
  if (copies > bounds::kCopies) {
    std::ostringstream message;
    message.precision(0);
    message << std::fixed << "copies through nested patterns: " << copies << " is more than " << bounds::kCopies;
    throw std::runtime_error(message.str());
  }
}

// n copies of every non-empty source, made by place(source, i); their triangles are bounded before any is made.
template <class Place>
Solid copiesOf(BuildContext& context, const json& object, int n, Place place) {
  boundNestedCopies(context, object);
  std::vector<Solid> copies;
  for (const Solid& source : sources(context, object, "baseObjects")) {
    if (source.isEmpty()) continue;
    bounds::boundedTriangles(static_cast<double>(n) * source.numTri(),
                             std::to_string(n) + " copies of " + std::to_string(source.numTri()) + " triangles");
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

}  // namespace pipeline
