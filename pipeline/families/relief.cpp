#include <algorithm>
#include <cmath>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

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

}  // namespace

// A box whose top is a grid of points no further apart than half a grid cell, each lifted by the image.
Solid ramuBumpMeshToManifold(const std::vector<int>& grey, int width, int height, double size_x, double size_y,
                             double base, double relief_height, int /*segments*/) {
  if (width <= 0 || height <= 0 || size_x <= 0 || size_y <= 0 ||
      grey.size() < static_cast<std::size_t>(width) * height) {
    return Solid();
  }
  const Grid grid{grey, width, height};
  const double spacing = std::min(size_y / height, size_x / width) * 0.5;
  const int nx = static_cast<int>(std::ceil(size_x / spacing - 1e-9)), ny = static_cast<int>(std::ceil(size_y / spacing - 1e-9));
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
  if (width <= 0 || height <= 0 || diameter <= 0 || cylinder_height <= 0 || core_diameter <= 0 || segments <= 2 ||
      grey.size() < static_cast<std::size_t>(width) * height) {
    return Solid();
  }
  const Grid grid{grey, width, height};
  const int rows = std::max(std::min(height, std::max(static_cast<int>(grey.size() / width), 3)), 2);
  const int around = 2 * std::max(width, 2), rings = 2 * rows - 1;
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

Solid buildRelief(BuildContext& context, const std::string& type, const json& object) {
  if (!object.contains("_heightmap") || !object.contains("_heightmapWidth") || !object.contains("_heightmapHeight")) {
    return Solid();
  }
  const std::vector<int> grey = greyValues(object);
  const int width = read::integer(object, "_heightmapWidth", 0), height = read::integer(object, "_heightmapHeight", 0);
  const json& size = read::member(object, "size");
  if (type == "bumpmesh") {
    return ramuBumpMeshToManifold(grey, width, height, read::number(size, "x", 100), read::number(size, "y", 100),
                                  std::max(read::number(size, "base", 0.001), 0.001), std::max(read::number(size, "z", 5), 0.0),
                                  context.pipeline.defaultCircularSegments());
  }
  int segments = read::integer(size, "segments", 32);
  if (segments < 3) segments = 32;
  bounds::bounded(segments, bounds::kSegments, "size.segments");
  return ramuBumpMeshToCylinderManifold(grey, width, height, read::number(size, "diameter", 50),
                                        read::number(size, "height", 80), std::max(read::number(size, "base", 0.001), 0.001),
                                        segments);
}

}  // namespace pipeline
