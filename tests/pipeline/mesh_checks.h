#pragma once
// Checks on finished solids: closed and consistently oriented, with the expected box and volume.

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "kernel.h"

namespace mesh_checks {

constexpr double kPi = 3.14159265358979323846;

// Area of a regular n-gon of circumradius r.
inline double ngonArea(int n, double r) { return n / 2.0 * r * r * std::sin(2 * kPi / n); }

// Every edge, compared by corner position, is used once in each direction.
inline bool isClosed(const kernel::Solid& s) {
  using Key = std::tuple<double, double, double>;
  const auto key = [&](std::uint32_t i) {
    const kernel::Vec3 p = s.vertices()[i];
    return Key{p.x, p.y, p.z};
  };
  std::map<std::pair<Key, Key>, int> directed;
  for (const kernel::Triangle& t : s.triangles()) {
    for (int k = 0; k < 3; ++k) ++directed[{key(t[k]), key(t[(k + 1) % 3])}];
  }
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (back == directed.end() || back->second != count) return false;
  }
  return true;
}

struct Expected {
  kernel::Vec3 min, max;
  double volume;
  double volume_tolerance;  // relative
};

inline void expectShape(const kernel::Solid& s, const Expected& e) {
  ASSERT_FALSE(s.isEmpty());
  EXPECT_TRUE(isClosed(s));
  const kernel::Box3 box = s.bounds();
  constexpr double kTol = 1e-6;
  EXPECT_NEAR(box.min.x, e.min.x, kTol);
  EXPECT_NEAR(box.min.y, e.min.y, kTol);
  EXPECT_NEAR(box.min.z, e.min.z, kTol);
  EXPECT_NEAR(box.max.x, e.max.x, kTol);
  EXPECT_NEAR(box.max.y, e.max.y, kTol);
  EXPECT_NEAR(box.max.z, e.max.z, kTol);
  EXPECT_NEAR(s.volume(), e.volume, e.volume * e.volume_tolerance + 1e-9);
}

}  // namespace mesh_checks
