#pragma once
// Whether a result passes through itself by more than a tolerance.
#include <vector>

#include "kernel/boolean/boolean.h"

namespace kernel::boolean {

// Whether two triangles of the mesh pass through each other deeper than `depth`, one of them with a corner at
// one of the points `changed` (where the mesh was made anew): each reaches further than that to both sides
// of the other's plane, and the segment they have in common is longer. Triangles sharing an edge never do.
bool crossesItself(const Mesh& mesh, std::vector<Vec3> changed, double depth);

}  // namespace kernel::boolean
