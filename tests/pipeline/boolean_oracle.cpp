// The only test unit that includes the corefinement code: it takes about a minute to compile.
#include "boolean_oracle.h"

#include <limits>
#include <stdexcept>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>

namespace boolean_oracle {
namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Exact = CGAL::Surface_mesh<K::Point_3>;

Exact exact(const kernel::boolean::Mesh& m) {
  Exact out;
  std::vector<Exact::Vertex_index> handles;
  for (const kernel::Vec3& p : m.vertices) handles.push_back(out.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (const kernel::Triangle& t : m.triangles) {
    if (out.add_face(handles[t[0]], handles[t[1]], handles[t[2]]) == Exact::null_face()) {
      throw std::runtime_error("oracle operand is not a valid closed mesh");
    }
  }
  return out;
}

}  // namespace

double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, kernel::boolean::Op op) {
  Exact ea = exact(a), eb = exact(b), result;
  bool ok = false;
  switch (op) {
    case kernel::boolean::Op::Union:
      ok = PMP::corefine_and_compute_union(ea, eb, result);
      break;
    case kernel::boolean::Op::Difference:
      ok = PMP::corefine_and_compute_difference(ea, eb, result);
      break;
    case kernel::boolean::Op::Intersection:
      ok = PMP::corefine_and_compute_intersection(ea, eb, result);
      break;
  }
  if (!ok) return std::numeric_limits<double>::quiet_NaN();
  return result.is_empty() ? 0.0 : CGAL::to_double(PMP::volume(result));
}

}  // namespace boolean_oracle
