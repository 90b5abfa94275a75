#pragma once
// CGAL's corefinement in exact numbers, the reference the mesh boolean in doubles is compared with.
#include "kernel/boolean/boolean.h"

namespace boolean_oracle {

// The result's volume, or NaN when corefinement finds no manifold result.
double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, kernel::boolean::Op op);

}  // namespace boolean_oracle
