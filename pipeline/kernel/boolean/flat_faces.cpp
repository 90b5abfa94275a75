// Flat faces of a triangle mesh: a flood over shared edges that joins neighbours lying in one plane.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/vec3.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

// Large meshes are looked at in ranges of this many triangles side by side.
constexpr std::size_t kTrianglesPerJob = 1 << 15;

// Below this ratio of twice the area to the longest side squared a triangle has no direction of its own.
constexpr double kNoNormal = 1e-10;

struct Plane {
  Vec3 point;
  Vec3 normal;  // unit; zero for a triangle without a plane of its own (collinear corners)
};

Plane planeOf(const std::vector<Vec3>& v, const Triangle& t) {
  const Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
  const Vec3 n = cross(b - a, c - a);
  const double length = std::sqrt(dot(n, n));
  const double longest = std::max({dot(b - a, b - a), dot(c - b, c - b), dot(a - c, a - c)});
  if (length == 0 || length <= kNoNormal * longest) return {a, {0, 0, 0}};
  return {a, {n.x / length, n.y / length, n.z / length}};
}

bool hasNormal(const Plane& p) { return p.normal.x != 0 || p.normal.y != 0 || p.normal.z != 0; }

// Whether the triangle's corners all lie within `tolerance` of the plane; a plane without a normal (of a
// flat triangle) holds everything, the caller testing that triangle's corners against the other plane.
bool within(const Plane& plane, const std::vector<Vec3>& v, const Triangle& t, double tolerance) {
  if (!hasNormal(plane)) return true;
  for (std::uint32_t i : t) {
    if (std::abs(dot(v[i] - plane.point, plane.normal)) > tolerance) return false;
  }
  return true;
}

bool sameColour(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

std::vector<std::uint32_t> flatFaces(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles,
                                     const std::vector<Rgb>& colours, double tolerance) {
  const auto count = static_cast<std::uint32_t>(triangles.size());
  // The triangles at each vertex, from which the one across an edge is found.
  std::vector<std::uint32_t> start(vertices.size() + 1, 0);
  for (const Triangle& t : triangles) {
    for (std::uint32_t v : t) ++start[v + 1];
  }
  for (std::size_t v = 0; v < vertices.size(); ++v) start[v + 1] += start[v];
  std::vector<std::uint32_t> at(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t t = 0; t < count; ++t) {
      for (std::uint32_t v : triangles[t]) at[fill[v]++] = t;
    }
  }
  // The triangle running the edge from `from` to `to` (the first, where a broken mesh has several).
  const auto running = [&](std::uint32_t from, std::uint32_t to) -> std::int64_t {
    // Either end's triangles hold it: the shorter list is searched (a fan's centre has many).
    const std::uint32_t end = start[to + 1] - start[to] < start[from + 1] - start[from] ? to : from;
    for (std::uint32_t i = start[end]; i < start[end + 1]; ++i) {
      const Triangle& t = triangles[at[i]];
      for (int k = 0; k < 3; ++k) {
        if (t[k] == from && t[(k + 1) % 3] == to) return at[i];
      }
    }
    return -1;
  };
  std::vector<Plane> planes(count);
  // Whether neighbours t and n agree in colour and plane.
  const auto joinable = [&](std::uint32_t t, std::uint32_t n) {
    if (!colours.empty() && !sameColour(colours[t], colours[n])) return false;
    const Plane& a = planes[t];
    const Plane& b = planes[n];
    if (hasNormal(a) && hasNormal(b) && dot(a.normal, b.normal) <= 0) return false;
    return within(a, vertices, triangles[n], tolerance) && within(b, vertices, triangles[t], tolerance);
  };
  // Per side (3 t + k), the triangle across it if the two may share a face by themselves, or kNone: each
  // triangle's own, so that large meshes are looked at in ranges side by side.
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::vector<std::uint32_t> joins(3 * std::size_t{count});
  forEachRange(count, kTrianglesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) planes[t] = planeOf(vertices, triangles[t]);
  });
  forEachRange(count, kTrianglesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
      for (int k = 0; k < 3; ++k) {
        const std::int64_t across = running(triangles[t][(k + 1) % 3], triangles[t][k]);
        const bool joined = across >= 0 && joinable(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(across));
        joins[3 * t + k] = joined ? static_cast<std::uint32_t>(across) : kNone;
      }
    }
  });
  std::vector<std::uint32_t> face(triangles.size(), kNone);
  std::vector<std::uint32_t> stack;
  std::uint32_t faces = 0;
  for (std::uint32_t seed = 0; seed < count; ++seed) {
    if (face[seed] != kNone) continue;
    face[seed] = faces;
    // Every member is also held to the plane of the face's first triangle with a normal, so that a gentle
    // curve cannot drift into one face step by step.
    Plane reference = planes[seed];
    stack.assign(1, seed);
    while (!stack.empty()) {
      const std::uint32_t t = stack.back();
      stack.pop_back();
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t n = joins[3 * std::size_t{t} + k];
        if (n == kNone || face[n] != kNone) continue;
        const Plane& b = planes[n];
        if (hasNormal(reference) && hasNormal(b) && dot(reference.normal, b.normal) <= 0) continue;
        if (!within(reference, vertices, triangles[n], tolerance)) continue;
        if (!hasNormal(reference)) reference = b;
        face[n] = faces;
        stack.push_back(n);
      }
    }
    ++faces;
  }
  return face;
}

}  // namespace kernel::boolean
