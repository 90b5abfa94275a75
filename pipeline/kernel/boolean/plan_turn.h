#pragma once
// The turn of three points seen from above, decided exactly.
#include "kernel.h"

namespace kernel::boolean {

// The turn from s to t to p in the xy-plane: +1 left, -1 right, 0 on one line. Decided in doubles where
// their rounding cannot change the sign or there is none, by CGAL's exact numbers otherwise.
int planTurn(Vec3 s, Vec3 t, Vec3 p);

}  // namespace kernel::boolean
