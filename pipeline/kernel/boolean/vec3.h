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

// The triangle's longest side.
inline double longestIn(const std::vector<Vec3>& v, const Triangle& t) {
  const Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
  return std::max({length(b - a), length(c - b), length(a - c)});
}

// The triangle's height over its longest side: twice its area over that side (0 for a point).
inline double heightIn(const std::vector<Vec3>& v, const Triangle& t) {
  const double longest = longestIn(v, t);
  return longest > 0 ? length(cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]])) / longest : 0;
}

// The point as float32 holds it. Through memory: under -frounding-math GCC may fold a conversion to float
// and back into nothing.
inline Vec3 roundedToFloat(Vec3 p) {
  volatile float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
  return {x, y, z};
}

// The largest absolute coordinate of the points (0 for none): the scale of a mesh's tolerances.
inline double largestCoordinate(const std::vector<Vec3>& points) {
  double size = 0;
  for (const Vec3& p : points) size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  return size;
}

// The box round the points (a point at the origin for none).
inline Box3 boxAround(const std::vector<Vec3>& points) {
  if (points.empty()) return {};
  Box3 box{points.front(), points.front()};
  for (const Vec3& p : points) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

// The largest side of the points' box (0 for none): the size of a model wherever it lies.
inline double largestExtent(const std::vector<Vec3>& points) {
  const Box3 box = boxAround(points);
  return std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

// The diagonal of the points' box (0 for none): the scale of a result's tolerances.
inline double diagonal(const std::vector<Vec3>& points) {
  const Box3 box = boxAround(points);
  return length(box.max - box.min);
}

// How far rounding may move a point computed among points no farther from the origin than `size` (the
// operands' largest coordinate in the frame the boolean works in): a small multiple of the last digits of
// the model's size, the same for every corner.
inline double roundingSlack(double size) { return 3e-13 * size; }

// Whether x is c but for rounding.
inline bool withinRounding(Vec3 x, Vec3 c, double slack) {
  return std::abs(x.x - c.x) <= slack && std::abs(x.y - c.y) <= slack && std::abs(x.z - c.z) <= slack;
}

}  // namespace kernel::boolean
