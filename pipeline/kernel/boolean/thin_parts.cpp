// Parts of a closed mesh too thin to keep: a shell whose sides lie closer than a given thickness on average
// (twice its volume over its area) and that holds a triangle of no area goes as a whole, however large. Its
// volume is at most that thickness over half its surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/union_find.h"
#include "kernel/boolean/vec3.h"
#include "kernel/internal.h"

namespace kernel::boolean {
namespace {

struct Part {
  Vec3 origin{};        // a corner of the part: volumes summed about it keep their digits far from the origin
  double six_volume = 0;
  double twice_area = 0;
  bool low = false;
  bool seen = false;
};

}  // namespace

bool dropThinParts(Mesh& mesh, double thickness, const std::function<bool(const Triangle&)>& low) {
  // Parts: vertices joined by triangles (a shell's triangles share corners, so each part is closed).
  std::vector<std::uint32_t> parent(mesh.vertices.size());
  std::iota(parent.begin(), parent.end(), 0u);
  for (const Triangle& t : mesh.triangles) {
    const std::uint32_t a = rootOf(parent, t[0]);
    for (int k = 1; k < 3; ++k) {
      const std::uint32_t b = rootOf(parent, t[k]);
      if (b != a) parent[b] = a;
    }
  }
  std::vector<Part> parts(mesh.vertices.size());
  for (const Triangle& t : mesh.triangles) {
    Part& part = parts[rootOf(parent, t[0])];
    if (!part.seen) {
      part.origin = mesh.vertices[t[0]];
      part.seen = true;
    }
    const Vec3 a = mesh.vertices[t[0]] - part.origin, b = mesh.vertices[t[1]] - part.origin,
               c = mesh.vertices[t[2]] - part.origin;
    part.six_volume += dot(a, cross(b, c));
    part.twice_area += length(cross(b - a, c - a));
    part.low = part.low || low(t);
  }
  // Thin: twice the volume over the area under the thickness (six times the volume, twice the area).
  const auto thin = [&](const Part& p) { return p.low && 2 * std::abs(p.six_volume) <= 3 * thickness * p.twice_area; };
  if (std::none_of(parts.begin(), parts.end(), thin)) return false;
  std::vector<Triangle> triangles;
  std::vector<std::uint32_t> face;
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    if (thin(parts[rootOf(parent, mesh.triangles[t][0])])) continue;
    triangles.push_back(mesh.triangles[t]);
    if (!mesh.face.empty()) face.push_back(mesh.face[t]);
  }
  mesh.triangles = std::move(triangles);
  mesh.face = std::move(face);
  dropUnusedVertices(mesh.vertices, mesh.triangles);
  return true;
}

}  // namespace kernel::boolean
