/*
 * Computes simple shapes as points and polygons: a sphere refined from an icosahedron, a torus of
 * quads, a tetrahedron, and two pairs of triangles that touch at one point. The functions are
 * independent of each other and return a fresh Soup without keeping any state. Corners are shared
 * by index, so neighbouring faces are joined from the start and need no welding.
 */
#include "shapes.h"

#include <cmath>
#include <map>
#include <utility>

namespace meshfix {
namespace {

// The point must not be the origin, whose length of 0 cannot be divided by.
Point onUnitSphere(const Point& p) {
  Vector v = p - CGAL::ORIGIN;
  return CGAL::ORIGIN + v / std::sqrt(v.squared_length());
}

}  // namespace

// Each round splits every triangle into four and pushes the new points out to the sphere. The 12
// points and 20 faces of level 0 become 42 and 80 at level 1, then 162 and 320 at level 2.
Soup icosphere(int level) {
  const double t = (1.0 + std::sqrt(5.0)) / 2.0;
  Soup soup;
  for (const auto& p : {Point(-1, t, 0), Point(1, t, 0), Point(-1, -t, 0), Point(1, -t, 0), Point(0, -1, t), Point(0, 1, t),
                        Point(0, -1, -t), Point(0, 1, -t), Point(t, 0, -1), Point(t, 0, 1), Point(-t, 0, -1), Point(-t, 0, 1)}) {
    soup.points.push_back(onUnitSphere(p));
  }
  soup.polygons = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                   {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                   {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int round = 0; round < level; round++) {
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> middleOf;
    auto middle = [&](std::size_t a, std::size_t b) {
      // Neighbouring triangles walk their shared edge in opposite directions. Ordering the ends
      // gives both the same key and so the same midpoint; otherwise the sphere would come apart
      // along the edges.
      auto key = std::minmax(a, b);
      auto found = middleOf.emplace(key, soup.points.size());
      if (found.second) soup.points.push_back(onUnitSphere(CGAL::midpoint(soup.points[a], soup.points[b])));
      return found.first->second;
    };
    std::vector<Polygon> finer;
    finer.reserve(4 * soup.polygons.size());
    for (const Polygon& f : soup.polygons) {
      std::size_t ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
      // The three corner triangles and the middle one keep the direction of their parent, so the
      // whole surface stays consistently oriented.
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    soup.polygons = std::move(finer);
  }
  return soup;
}

// v runs around the tube and u around the main axis, so point (i, j) is stored at i *
// tubularSegments + j.
Soup torus(int radialSegments, int tubularSegments, double radius, double thickness) {
  Soup soup;
  for (int i = 0; i < radialSegments; i++) {
    double v = 2 * M_PI * i / radialSegments;
    for (int j = 0; j < tubularSegments; j++) {
      double u = 2 * M_PI * j / tubularSegments;
      double ring = radius + thickness * std::cos(v);
      soup.points.emplace_back(ring * std::cos(u), ring * std::sin(u), thickness * std::sin(v));
    }
  }
  auto at = [&](int i, int j) {
    // The remainders close both seams. With 8 by 16 segments, at(8, 3) is 3 and at(2, 16) is 32,
    // so the last quads reuse the first points.
    return static_cast<std::size_t>((i % radialSegments) * tubularSegments + (j % tubularSegments));
  };
  for (int i = 0; i < radialSegments; i++) {
    for (int j = 0; j < tubularSegments; j++) soup.polygons.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
  }
  return soup;
}

Soup tetrahedron() {
  // Three coordinates of this size give a length of 1, which puts the corners on the unit sphere.
  const double a = 1.0 / std::sqrt(3.0);
  return {{Point(a, a, a), Point(a, -a, -a), Point(-a, a, -a), Point(-a, -a, a)}, {{0, 2, 3}, {0, 3, 1}, {0, 1, 2}, {1, 3, 2}}};
}

// The first two triangles share edge 0-2 and the last two share 0-5, but the pairs meet only at
// point 0. That makes it a non-manifold vertex with two fans, the case splitVertices separates by
// adding an eighth point.
Soup bowtie() {
  return {{Point(0, 0, 0), Point(1, 0, 0), Point(0.5, 1, 0), Point(0, 1, 0.5), Point(-1, 0, 0), Point(-0.5, -1, 0),
           Point(0, -1, -0.5)},
          {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 6}}};
}

}  // namespace meshfix
