#pragma once
// CGAL's corefinement in exact numbers, the reference the mesh boolean in doubles is compared with.
#include <vector>

#include "kernel/boolean/boolean.h"

namespace boolean_oracle {

// The result's volume, or NaN when corefinement finds no manifold result.
double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, kernel::boolean::Op op);

// The first operand combined with each of the others in turn, in exact numbers all the way; NaN when a step
// finds no manifold result.
double volume(const std::vector<kernel::boolean::Mesh>& operands, kernel::boolean::Op op);

// Whether two triangles of a closed mesh cross or touch anywhere but along the edge or at the corner they
// share, decided exactly.
bool selfIntersects(const kernel::boolean::Mesh& mesh);

}  // namespace boolean_oracle
