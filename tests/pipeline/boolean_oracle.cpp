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

double volumeOf(const Exact& m) { return m.is_empty() ? 0.0 : CGAL::to_double(PMP::volume(m)); }

// Half the absolute cross product's components of each triangle p, q, r, summed.
class ShadowSum {
 public:
  void add(kernel::Vec3 p, kernel::Vec3 q, kernel::Vec3 r) {
    const kernel::Vec3 u{q.x - p.x, q.y - p.y, q.z - p.z}, v{r.x - p.x, r.y - p.y, r.z - p.z};
    sum_[0] += std::abs(u.y * v.z - u.z * v.y) / 2.0L;
    sum_[1] += std::abs(u.z * v.x - u.x * v.z) / 2.0L;
    sum_[2] += std::abs(u.x * v.y - u.y * v.x) / 2.0L;
  }
  Shadows areas() const { return {static_cast<double>(sum_[0]), static_cast<double>(sum_[1]), static_cast<double>(sum_[2])}; }

 private:
  long double sum_[3] = {0, 0, 0};
};

Shadows shadowsOf(const Exact& m) {
  ShadowSum sum;
  const auto at = [&](Exact::Vertex_index v) {
    const K::Point_3& p = m.point(v);
    return kernel::Vec3{CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())};
  };
  for (const Exact::Face_index f : m.faces()) {
    const Exact::Halfedge_index h = m.halfedge(f);
    sum.add(at(m.source(h)), at(m.target(h)), at(m.target(m.next(h))));
  }
  return sum.areas();
}

}  // namespace

Measures measures(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, Op op) {
  Exact ea = exactMesh(a), eb = exactMesh(b), result;
  if (!combine(ea, eb, op, result)) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    return {none, {none, none, none}};
  }
  return {volumeOf(result), shadowsOf(result)};
}

double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, Op op) { return measures(a, b, op).volume; }

Shadows shadowAreasOf(const kernel::boolean::Mesh& mesh) {
  ShadowSum sum;
  for (const kernel::Triangle& t : mesh.triangles) sum.add(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]);
  return sum.areas();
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
    const double norm = std::sqrt(CGAL::to_double(plane.orthogonal_vector().squared_length()));
    double above = 0, below = 0;
    for (int i = 0; i < 3; ++i) {
      const double d =
          CGAL::to_double(plane.a() * t[i].x() + plane.b() * t[i].y() + plane.c() * t[i].z() + plane.d()) / norm;
      above = std::max(above, d);
      below = std::max(below, -d);
    }
    return std::min(above, below);
  };
  double deepest = 0;
  for (const auto& [f, g] : pairs) {
    const K::Triangle_3 a = triangle(f), b = triangle(g);
    if (a.is_degenerate() || b.is_degenerate()) continue;
    double depth = std::min(through(a, b), through(b, a));
    if (depth <= 0) continue;
    const auto common = CGAL::intersection(a, b);
    const K::Segment_3* segment = common ? boost::get<K::Segment_3>(&*common) : nullptr;
    depth = segment ? std::min(depth, std::sqrt(CGAL::to_double(segment->squared_length()))) : 0;
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

}  // namespace boolean_oracle
