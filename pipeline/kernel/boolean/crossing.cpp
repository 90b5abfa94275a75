// Exact triangle crossings by CGAL's filtered predicates on the doubles as they are.
#include "kernel/boolean/crossing.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <array>

namespace kernel::boolean {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// Whether the points not on the plane lie on both sides of it.
bool straddles(const std::array<K::Point_3, 3>& plane, const std::array<K::Point_3, 3>& points) {
  bool above = false, below = false;
  for (const K::Point_3& p : points) {
    const CGAL::Orientation side = CGAL::orientation(plane[0], plane[1], plane[2], p);
    above = above || side == CGAL::POSITIVE;
    below = below || side == CGAL::NEGATIVE;
  }
  return above && below;
}

}  // namespace

bool trianglesCross(const std::vector<Vec3>& vertices, const Triangle& x, const Triangle& y) {
  // The shared corner's place in each (the last one, where more are shared).
  int shared = 0, inX = 0, inY = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (x[i] != y[j]) continue;
      ++shared;
      inX = i;
      inY = j;
    }
  }
  if (shared >= 2) return false;
  const auto points = [&](const Triangle& t) {
    std::array<K::Point_3, 3> p;
    for (int i = 0; i < 3; ++i) p[i] = K::Point_3(vertices[t[i]].x, vertices[t[i]].y, vertices[t[i]].z);
    return p;
  };
  const std::array<K::Point_3, 3> px = points(x), py = points(y);
  if (!straddles(px, py) || !straddles(py, px)) return false;
  const K::Triangle_3 tx(px[0], px[1], px[2]), ty(py[0], py[1], py[2]);
  if (shared == 0) return CGAL::do_intersect(tx, ty);
  // Through the shared corner both meet the line of the two planes; they overlap beyond it where the side of
  // one opposite that corner meets the other.
  const auto opposite = [](const std::array<K::Point_3, 3>& p, int corner) {
    return K::Segment_3(p[(corner + 1) % 3], p[(corner + 2) % 3]);
  };
  return CGAL::do_intersect(opposite(px, inX), ty) || CGAL::do_intersect(opposite(py, inY), tx);
}

}  // namespace kernel::boolean
