/*
 * Converts the kernel's indexed triangle meshes into CGAL surface meshes, the form the oracle's
 * exact computations work on. Doubles convert without rounding, so the exact mesh has precisely
 * the input's corners.
 */
#pragma once
// The oracle's meshes, in exact numbers.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <stdexcept>
#include <vector>

#include "kernel/boolean/boolean.h"

namespace boolean_oracle {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Exact = CGAL::Surface_mesh<K::Point_3>;

inline Exact exactMesh(const kernel::boolean::Mesh& m) {
  Exact out;
  std::vector<Exact::Vertex_index> handles;
  for (const kernel::Vec3& p : m.vertices) handles.push_back(out.add_vertex(K::Point_3(p.x, p.y, p.z)));
  for (const kernel::Triangle& t : m.triangles) {
    // CGAL refuses a face that would break the manifold, such as one reusing a directed edge.
    if (out.add_face(handles[t[0]], handles[t[1]], handles[t[2]]) == Exact::null_face()) {
      throw std::runtime_error("oracle operand is not a valid closed mesh");
    }
  }
  return out;
}

}  // namespace boolean_oracle
