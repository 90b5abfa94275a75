// Exact turns in the plan. Points exactly on one line are common (a grid's edges seen from above), and
// CGAL decides them only with exact numbers, which the WebAssembly build makes slow: doubles settle
// most of them.
#include "kernel/boolean/plan_turn.h"

#include <cmath>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace kernel::boolean {
namespace {

// Whether a - b is exactly the double d computed for it.
bool exactDifference(double a, double b, double d) {
  const double b_virtual = a - d;
  const double a_virtual = d + b_virtual;
  return (a - a_virtual) + (b_virtual - b) == 0;
}

}  // namespace

int planTurn(Vec3 s, Vec3 t, Vec3 p) {
  const double ax = t.x - s.x, ay = t.y - s.y, bx = p.x - s.x, by = p.y - s.y;
  const double left = ax * by, right = ay * bx, det = left - right;
  // The bound on the rounding of the differences, the products and their difference.
  const double bound = (3 + 16 * 0x1p-53) * 0x1p-53 * (std::abs(left) + std::abs(right));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  // Exact differences whose products agree with their rounding errors: exactly on one line.
  if (left == right && exactDifference(t.x, s.x, ax) && exactDifference(t.y, s.y, ay) &&
      exactDifference(p.x, s.x, bx) && exactDifference(p.y, s.y, by) &&
      std::fma(ax, by, -left) == std::fma(ay, bx, -right)) {
    return 0;
  }
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  const CGAL::Orientation turn = CGAL::orientation(K::Point_2(s.x, s.y), K::Point_2(t.x, t.y), K::Point_2(p.x, p.y));
  return turn == CGAL::LEFT_TURN ? 1 : turn == CGAL::RIGHT_TURN ? -1 : 0;
}

}  // namespace kernel::boolean
