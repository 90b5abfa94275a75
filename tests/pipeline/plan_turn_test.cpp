// Exact turns in the plan, against CGAL's exact kernel.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <gtest/gtest.h>

#include "kernel.h"
#include "kernel/boolean/plan_turn.h"

namespace {

using kernel::Vec3;
using kernel::boolean::planTurn;

// Gives 1 for a left turn from s over t to p, -1 for a right turn and 0 on one line; z is left
// out. The kernel takes the doubles over exactly, so the answer holds for the rounded values, not
// for the decimals written in the source.
int exactTurn(Vec3 s, Vec3 t, Vec3 p) {
  using K = CGAL::Exact_predicates_exact_constructions_kernel;
  const CGAL::Orientation turn = CGAL::orientation(K::Point_2(s.x, s.y), K::Point_2(t.x, t.y), K::Point_2(p.x, p.y));
  return turn == CGAL::LEFT_TURN ? 1 : turn == CGAL::RIGHT_TURN ? -1 : 0;
}

TEST(PlanTurn, DecidesLikeExactNumbers) {
  struct Case {
    std::string name;
    Vec3 s, t, p;
    int turn;
  };
  // up is the double next above 1: from (0, 0) over (1, 1) to (1, up) the cross product is up - 1
  // = 2^-52, a left turn by the smallest step.
  const double far = 1e5, up = std::nextafter(1.0, 2.0);
  const std::vector<Case> cases = {
      {"left", {0, 0, 0}, {1, 0, 5}, {0, 1, -3}, 1},
      {"right", {0, 0, 0}, {1, 0, 0}, {0, -1, 0}, -1},
      {"on an axis-aligned line", {2, 3, 0}, {7, 3, 1}, {-4, 3, 2}, 0},
      {"on a slanted line", {0.1, 0.2, 0}, {0.3, 0.6, 0}, {0.2, 0.4, 0}, exactTurn({0.1, 0.2, 0}, {0.3, 0.6, 0}, {0.2, 0.4, 0})},
      {"an ulp off a line", {0, 0, 0}, {1, 1, 0}, {1, up, 0}, 1},
      {"far from the origin, on a line", {far, far, 0}, {far + 3, far + 6, 0}, {far + 1, far + 2, 0}, 0},
      {"far from the origin, an ulp off", {far, far, 0}, {far + 3, far + 6, 0}, {far + 1, std::nextafter(far + 2, 0.0), 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planTurn(c.s, c.t, c.p), c.turn);
    EXPECT_EQ(exactTurn(c.s, c.t, c.p), c.turn);
  }
}

TEST(PlanTurn, AgreesWithExactNumbersNearLines) {
  // Points on a line through two random points, rounded and nudged by a few ulps: the doubles alone are
  // wrong here unless the bound and the exact test hold.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> place(-1e3, 1e3), along(-2, 3);
  std::uniform_int_distribution<int> nudge(-2, 2);
  for (int i = 0; i < 20000; ++i) {
    const Vec3 s{place(random), place(random), 0}, t{place(random), place(random), 0};
    const double f = along(random);
    Vec3 p{s.x + f * (t.x - s.x), s.y + f * (t.y - s.y), 0};
    // Moves p.x by |k| doubles, up or down by the sign of k: k = -2 takes two steps down and ends
    // at 0.
    for (int k = nudge(random); k != 0; k += k > 0 ? -1 : 1) p.x = std::nextafter(p.x, k > 0 ? 1e308 : -1e308);
    ASSERT_EQ(planTurn(s, t, p), exactTurn(s, t, p)) << i;
    // All three points take the rounded s.y, so they lie on one horizontal line and the turn is
    // exactly 0, also where two of them coincide.
    const Vec3 grid_s{std::round(s.x), std::round(s.y), 0}, grid_t{std::round(t.x), std::round(s.y), 0},
        grid_p{std::round(p.x), std::round(s.y), 0};
    ASSERT_EQ(planTurn(grid_s, grid_t, grid_p), exactTurn(grid_s, grid_t, grid_p)) << i;
  }
}

}  // namespace
