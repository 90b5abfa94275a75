#pragma once
// Whether two triangles of one mesh pass through each other, decided exactly.
#include <vector>

#include "kernel.h"

namespace kernel::boolean {

// Triangles x and y (indices into `vertices`) cross: each has corners strictly on both sides of the other's
// plane and they meet beyond the corners they share. Triangles sharing an edge never cross.
bool trianglesCross(const std::vector<Vec3>& vertices, const Triangle& x, const Triangle& y);

}  // namespace kernel::boolean
