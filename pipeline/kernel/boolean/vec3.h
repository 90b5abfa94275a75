#pragma once
// Vector arithmetic for the boolean's own files.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel.h"

namespace kernel::boolean {

inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }

// The largest absolute coordinate of the points (0 for none): the scale of a mesh's tolerances.
inline double largestCoordinate(const std::vector<Vec3>& points) {
  double size = 0;
  for (const Vec3& p : points) size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  return size;
}

// How far rounding may have moved a point computed to lie at c: a small multiple of c's last digits.
inline double roundingSlack(Vec3 c) { return 1e-13 * (std::abs(c.x) + std::abs(c.y) + std::abs(c.z) + 1); }

// Whether x is c but for rounding.
inline bool withinRounding(Vec3 x, Vec3 c) {
  const double slack = roundingSlack(c);
  return std::abs(x.x - c.x) <= slack && std::abs(x.y - c.y) <= slack && std::abs(x.z - c.z) <= slack;
}

}  // namespace kernel::boolean
