#pragma once
// CGAL's corefinement in exact numbers, the reference the mesh boolean in doubles is compared with.
#include <vector>

#include "kernel/boolean/boolean.h"

namespace boolean_oracle {

// The result's volume, or NaN when corefinement finds no manifold result.
double volume(const kernel::boolean::Mesh& a, const kernel::boolean::Mesh& b, kernel::boolean::Op op);

// The first operand combined with each of the others in turn, exactly: two by corefinement (NaN when it finds
// no manifold result), more by cutting each operand's faces along the others.
double volume(const std::vector<kernel::boolean::Mesh>& operands, kernel::boolean::Op op);

// How deep a closed mesh crosses itself, decided exactly: -1 when no two triangles meet anywhere but along the
// edge or at the corner they share; else the largest, over pairs that meet, of how far each reaches through
// the other's plane on both sides and how long their common segment is (0 for pairs that only touch: one on
// one side of the other, or meeting in a point).
double selfCrossingDepth(const kernel::boolean::Mesh& mesh);

}  // namespace boolean_oracle
