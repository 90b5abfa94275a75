// The only test unit that includes the corefinement code: it takes about a minute to compile.
#include "boolean_oracle.h"
#include "boolean_oracle_exact.h"

#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace boolean_oracle {
namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using kernel::boolean::Op;

// Corefinement cuts the intersection curves into a and b themselves, so callers must pass meshes
// they can give up. The order of a and b matters for Difference.
bool combine(Exact& a, Exact& b, Op op, Exact& result) {
  switch (op) {
    case Op::Union:
      return PMP::corefine_and_compute_union(a, b, result);
    case Op::Difference:
      return PMP::corefine_and_compute_difference(a, b, result);
    case Op::Intersection:
      return PMP::corefine_and_compute_intersection(a, b, result);
  }
  return false;
}

// Summed exactly and rounded to double once, at the end. An empty result, as from intersecting
// disjoint solids, is a valid volume of 0, not a failure.
double volumeOf(const Exact& m) { return m.is_empty() ? 0.0 : CGAL::to_double(PMP::volume(m)); }

}  // namespace

double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, Op op) {
  Exact ea = exactMesh(a), eb = exactMesh(b), result;
  if (!combine(ea, eb, op, result)) return std::numeric_limits<double>::quiet_NaN();
  return volumeOf(result);
}

double selfCrossingDepth(const kernel::boolean::Mesh& mesh) {
  const Exact m = exactMesh(mesh);
  std::vector<std::pair<Exact::Face_index, Exact::Face_index>> pairs;
  PMP::self_intersections(m, std::back_inserter(pairs));
  if (pairs.empty()) return -1;
  const auto triangle = [&](Exact::Face_index f) {
    std::vector<K::Point_3> p;
    for (const Exact::Vertex_index v : m.vertices_around_face(m.halfedge(f))) p.push_back(m.point(v));
    return K::Triangle_3(p[0], p[1], p[2]);
  };
  // How far the triangle reaches to the lesser side of the other's plane.
  const auto through = [](const K::Triangle_3& t, const K::Triangle_3& other) {
    const K::Plane_3 plane = other.supporting_plane();
    // Dividing by the normal's length turns the plane equation's value into a signed distance.
    const double norm = std::sqrt(CGAL::to_double(plane.orthogonal_vector().squared_length()));
    double above = 0, below = 0;
    for (int i = 0; i < 3; ++i) {
      const double d =
          CGAL::to_double(plane.a() * t[i].x() + plane.b() * t[i].y() + plane.c() * t[i].z() + plane.d()) / norm;
      above = std::max(above, d);
      below = std::max(below, -d);
    }
    // Corner distances of 3, -0.5 and -2 give 3 above and 2 below, hence 2; a triangle wholly on
    // one side gives 0.
    return std::min(above, below);
  };
  // Starts at 0, so pairs that are all skipped below still report a touch rather than the -1 of no
  // contact.
  double deepest = 0;
  for (const auto& [f, g] : pairs) {
    const K::Triangle_3 a = triangle(f), b = triangle(g);
    // A triangle without area has no plane to measure against: its normal is zero and the division
    // in `through` would fail.
    if (a.is_degenerate() || b.is_degenerate()) continue;
    double depth = std::min(through(a, b), through(b, a));
    // Coplanar overlaps and one-sided contacts end here, before the costlier exact intersection.
    if (depth <= 0) continue;
    const auto common = CGAL::intersection(a, b);
    const K::Segment_3* segment = common ? boost::get<K::Segment_3>(&*common) : nullptr;
    // The common segment caps the depth: triangles reaching 2 through each other's planes but
    // sharing only 1e-12 of length count as 1e-12. Meeting in a point gives no segment and counts
    // as 0.
    depth = segment ? std::min(depth, std::sqrt(CGAL::to_double(segment->squared_length()))) : 0;
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

}  // namespace boolean_oracle
