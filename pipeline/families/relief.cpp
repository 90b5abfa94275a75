#include <algorithm>
#include <cmath>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

using kernel::Solid;
using kernel::Triangle;
using kernel::Vec3;

// Grey value at a fractional column u and row v, interpolated between the four cells around it; 0 to 1.
struct Grid {
  const std::vector<int>& grey;
  int width, height;

  double at(int column, int row) const { return grey[static_cast<std::size_t>(row) * width + column] & 0xff; }

  double sample(double u, double v) const {
    u = std::clamp(u, 0.0, width - 1.0);
    v = std::clamp(v, 0.0, height - 1.0);
    const int c0 = static_cast<int>(u), r0 = static_cast<int>(v);
    const int c1 = std::min(c0 + 1, width - 1), r1 = std::min(r0 + 1, height - 1);
    const double fu = u - c0, fv = v - r0;
    const double top = at(c0, r0) * (1 - fu) + at(c1, r0) * fu, bottom = at(c0, r1) * (1 - fu) + at(c1, r1) * fu;
    return (top * (1 - fv) + bottom * fv) / 255;
  }
};

std::uint32_t index(std::size_t i) { return static_cast<std::uint32_t>(i); }

// Two triangles for the quad a b c d, counter-clockwise seen from where it faces.
void quad(std::vector<Triangle>& t, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  t.push_back({a, b, c});
  t.push_back({a, c, d});
}

std::vector<int> greyValues(const json& object) {
  std::vector<int> out;
  for (const json& v : read::member(object, "_heightmap")) out.push_back(read::integer(v, 0));
  return out;
}

// A flat relief's top: points no further apart than half a grid cell, nx by ny squares. Its triangles, two
// per square on top and below and two per square of the walls round it, are bounded before any is made.
struct TopGrid {
  double nx = 0, ny = 0;

  TopGrid(int width, int height, double size_x, double size_y) {
    const double spacing = std::min(size_y / height, size_x / width) * 0.5;
    nx = std::ceil(size_x / spacing - 1e-9);
    ny = std::ceil(size_y / spacing - 1e-9);
    bounds::boundedTriangles(triangles(), "a relief of " + formatNumberText(nx) + " x " + formatNumberText(ny) + " squares");
  }
  double triangles() const { return 4 * nx * ny + 4 * (nx + ny); }
};

bool flatReliefIsEmpty(std::size_t values, int width, int height, double size_x, double size_y) {
  return width <= 0 || height <= 0 || size_x <= 0 || size_y <= 0 || values < static_cast<std::size_t>(width) * height;
}

// The cylinder relief's rows of the image (at least 2), and its points around and rings along the axis.
struct Wrap {
  int rows, around, rings;

  Wrap(std::size_t values, int width, int height)
      : rows(std::max(std::min(height, std::max(static_cast<int>(values / width), 3)), 2)),
        around(2 * std::max(width, 2)),
        rings(2 * rows - 1) {}
  // Two per quad between neighbouring rings, a fan at each end.
  double triangles() const { return 2.0 * around * rings; }
};

bool cylinderReliefIsEmpty(std::size_t values, int width, int height, double diameter, double cylinder_height,
                           double core_diameter, int segments) {
  return width <= 0 || height <= 0 || diameter <= 0 || cylinder_height <= 0 || core_diameter <= 0 || segments <= 2 ||
         values < static_cast<std::size_t>(width) * height;
}

}  // namespace

// A box whose top is a grid of points no further apart than half a grid cell, each lifted by the image.
Solid ramuBumpMeshToManifold(const std::vector<int>& grey, int width, int height, double size_x, double size_y,
                             double base, double relief_height, int /*segments*/) {
  if (flatReliefIsEmpty(grey.size(), width, height, size_x, size_y)) return Solid();
  const Grid grid{grey, width, height};
  const TopGrid squares(width, height, size_x, size_y);
  const int nx = static_cast<int>(squares.nx), ny = static_cast<int>(squares.ny);
  const std::size_t layer = static_cast<std::size_t>(nx + 1) * (ny + 1);
  std::vector<Vec3> v(2 * layer);
  const auto at = [&](int i, int j, bool top) { return index((top ? layer : 0) + static_cast<std::size_t>(j) * (nx + 1) + i); };
  for (int j = 0; j <= ny; ++j) {
    for (int i = 0; i <= nx; ++i) {
      const double x = size_x * i / nx, y = size_y * j / ny;
      // The image's top row lies at y = size_y, its left column at x = 0.
      const double u = std::clamp(x / size_x, 0.0, 1.0) * (width - 1), w = (1 - std::clamp(y / size_y, 0.0, 1.0)) * (height - 1);
      v[at(i, j, false)] = {x, y, 0};
      v[at(i, j, true)] = {x, y, base + relief_height * grid.sample(u, w)};
    }
  }
  std::vector<Triangle> t;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      quad(t, at(i, j, true), at(i + 1, j, true), at(i + 1, j + 1, true), at(i, j + 1, true));
      quad(t, at(i, j, false), at(i, j + 1, false), at(i + 1, j + 1, false), at(i + 1, j, false));
    }
  }
  // The walls, walking round the border counter-clockwise seen from above.
  std::vector<std::pair<int, int>> border;
  for (int i = 0; i < nx; ++i) border.push_back({i, 0});
  for (int j = 0; j < ny; ++j) border.push_back({nx, j});
  for (int i = nx; i > 0; --i) border.push_back({i, ny});
  for (int j = ny; j > 0; --j) border.push_back({0, j});
  for (std::size_t k = 0; k < border.size(); ++k) {
    const auto [ia, ja] = border[k];
    const auto [ib, jb] = border[(k + 1) % border.size()];
    quad(t, at(ia, ja, false), at(ib, jb, false), at(ib, jb, true), at(ia, ja, true));
  }
  return Solid::fromMesh(std::move(v), std::move(t));
}

// A cylinder whose radius follows the image wrapped round it: black at the core, white at the full radius.
Solid ramuBumpMeshToCylinderManifold(const std::vector<int>& grey, int width, int height, double diameter,
                                     double cylinder_height, double core_diameter, int segments) {
  if (cylinderReliefIsEmpty(grey.size(), width, height, diameter, cylinder_height, core_diameter, segments)) {
    return Solid();
  }
  const Grid grid{grey, width, height};
  const Wrap wrap(grey.size(), width, height);
  const int around = wrap.around, rings = wrap.rings;
  const double core = core_diameter / 2, full = diameter / 2;
  std::vector<Vec3> v;
  for (int j = 0; j < rings; ++j) {
    const double z = j * cylinder_height / (rings - 1);
    for (int i = 0; i < around; ++i) {
      const kernel::Vec2 d = kernel::directionAt(360.0 * i / around);
      const double r = core + (full - core) * grid.sample(i / 2.0, (rings - 1 - j) / 2.0);
      v.push_back({r * d.x, r * d.y, z});
    }
  }
  const auto bottom_centre = index(v.size());
  v.push_back({0, 0, 0});
  const auto top_centre = index(v.size());
  v.push_back({0, 0, cylinder_height});
  const auto at = [&](int i, int j) { return index(static_cast<std::size_t>(j) * around + (i % around)); };
  std::vector<Triangle> t;
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j + 1 < rings; ++j) quad(t, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    t.push_back({bottom_centre, at(i + 1, 0), at(i, 0)});
    t.push_back({top_centre, at(i, rings - 1), at(i + 1, rings - 1)});
  }
  kernel::MeshStatus status{};
  return Solid::fromImportedMesh(std::move(v), std::move(t), status);
}

namespace {

// What a relief object reads: the grid of grey values and its type's dimensions.
struct ReliefFields {
  int width, height;
  std::size_t values;
  double size_x = 0, size_y = 0, base = 0, relief_height = 0;  // flat
  double diameter = 0, cylinder_height = 0, core = 0;           // cylinder
  int segments = 0;

  ReliefFields(const std::string& type, const json& object)
      : width(read::integer(object, "_heightmapWidth", 0)),
        height(read::integer(object, "_heightmapHeight", 0)),
        // As many as greyValues reads.
        values(read::member(object, "_heightmap").size()) {
    const json& size = read::member(object, "size");
    base = std::max(read::number(size, "base", 0.001), 0.001);
    if (type == "bumpmesh") {
      size_x = read::number(size, "x", 100);
      size_y = read::number(size, "y", 100);
      relief_height = std::max(read::number(size, "z", 5), 0.0);
      return;
    }
    segments = read::integer(size, "segments", 32);
    if (segments < 3) segments = 32;
    bounds::bounded(segments, bounds::kSegments, "size.segments");
    diameter = read::number(size, "diameter", 50);
    cylinder_height = read::number(size, "height", 80);
    core = base;
  }
};

}  // namespace

Solid buildRelief(BuildContext& context, const std::string& type, const json& object) {
  if (!object.contains("_heightmap") || !object.contains("_heightmapWidth") || !object.contains("_heightmapHeight")) {
    return Solid();
  }
  const ReliefFields f(type, object);
  const std::vector<int> grey = greyValues(object);
  if (type == "bumpmesh") {
    return ramuBumpMeshToManifold(grey, f.width, f.height, f.size_x, f.size_y, f.base, f.relief_height,
                                  context.pipeline.defaultCircularSegments());
  }
  return ramuBumpMeshToCylinderManifold(grey, f.width, f.height, f.diameter, f.cylinder_height, f.core, f.segments);
}

Cost estimateRelief(EstimateContext& /*context*/, const std::string& type, const json& object) {
  if (!object.contains("_heightmap") || !object.contains("_heightmapWidth") || !object.contains("_heightmapHeight")) {
    return {};
  }
  const ReliefFields f(type, object);
  if (type == "bumpmesh") {
    if (flatReliefIsEmpty(f.values, f.width, f.height, f.size_x, f.size_y)) return {};
    return {TopGrid(f.width, f.height, f.size_x, f.size_y).triangles(), 1};
  }
  if (cylinderReliefIsEmpty(f.values, f.width, f.height, f.diameter, f.cylinder_height, f.core, f.segments)) return {};
  return {Wrap(f.values, f.width, f.height).triangles(), 1};
}

}  // namespace pipeline
