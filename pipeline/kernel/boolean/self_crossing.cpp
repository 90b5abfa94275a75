// Whether a result passes through itself, measured in doubles as an exact test would: how far each triangle
// reaches to both sides of the other's plane, and how long their common segment is.
#include "kernel/boolean/self_crossing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/vec3.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

constexpr std::size_t kPerJob = 1 << 12;

using Corners = std::array<Vec3, 3>;

// The corners' distances from the plane through `plane`, unit normal `n`.
std::array<double, 3> distances(const Corners& t, const Corners& plane, Vec3 n) {
  return {dot(n, t[0] - plane[0]), dot(n, t[1] - plane[0]), dot(n, t[2] - plane[0])};
}

// How far the corners reach to the lesser side.
double reach(const std::array<double, 3>& d) {
  const double above = std::max({d[0], d[1], d[2], 0.0}), below = -std::min({d[0], d[1], d[2], 0.0});
  return std::min(above, below);
}

// The part of the line along `along` that the triangle covers where it passes its distances' zero, as
// positions along the line.
std::array<double, 2> span(const Corners& t, const std::array<double, 3>& d, Vec3 along) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const auto add = [&](Vec3 p) {
    const double s = dot(along, p);
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  };
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (d[i] == 0) add(t[i]);
    if ((d[i] < 0 && d[j] > 0) || (d[i] > 0 && d[j] < 0)) add(t[i] + d[i] / (d[i] - d[j]) * (t[j] - t[i]));
  }
  return {lo, hi};
}

// A number as the sum of two doubles, for twice their precision.
struct Wide {
  double hi, lo;
};

Wide sum(double a, double b) {
  const double s = a + b, v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

Wide product(Wide x, Wide y) {
  const double p = x.hi * y.hi;
  return sum(p, std::fma(x.hi, y.hi, -p) + x.hi * y.lo + x.lo * y.hi);
}

Wide difference(Wide x, Wide y) {
  const Wide s = sum(x.hi, -y.hi);
  return sum(s.hi, s.lo + x.lo - y.lo);
}

// u.a * v.b - u.b * v.a, the corners' differences taken exactly.
double crossTerm(Wide ua, Wide ub, Wide va, Wide vb) {
  const Wide w = difference(product(ua, vb), product(ub, va));
  return w.hi + w.lo;
}

// The triangle's unit normal. A sliver's normal in doubles is mostly rounding, which tilts it by more than the
// distances measured from it can bear: there it comes from the corners' exact differences in twice the precision.
Vec3 unitNormal(const Corners& t) {
  const Vec3 u = t[1] - t[0], v = t[2] - t[0];
  Vec3 n = cross(u, v);
  if (length(n) < 1e-4 * length(u) * length(v)) {
    const Wide ux = sum(t[1].x, -t[0].x), uy = sum(t[1].y, -t[0].y), uz = sum(t[1].z, -t[0].z);
    const Wide vx = sum(t[2].x, -t[0].x), vy = sum(t[2].y, -t[0].y), vz = sum(t[2].z, -t[0].z);
    n = {crossTerm(uy, uz, vy, vz), crossTerm(uz, ux, vz, vx), crossTerm(ux, uy, vx, vy)};
  }
  const double l = length(n);
  return l > 0 ? (1 / l) * n : Vec3{0, 0, 0};
}

// Triangles a and b, unit normals na and nb.
bool crossDeeper(const Corners& a, Vec3 na, const Corners& b, Vec3 nb, double depth) {
  const std::array<double, 3> da = distances(a, b, nb);
  if (reach(da) <= depth) return false;
  const std::array<double, 3> db = distances(b, a, na);
  if (reach(db) <= depth) return false;
  const Vec3 line = cross(na, nb);
  const double l = length(line);
  if (l == 0) return false;
  const Vec3 along = (1 / l) * line;
  const std::array<double, 2> sa = span(a, da, along), sb = span(b, db, along);
  return std::min(sa[1], sb[1]) - std::max(sa[0], sb[0]) > depth;
}

}  // namespace

bool crossesItself(const Mesh& mesh, std::vector<Vec3> changed, double depth) {
  const auto before = [](Vec3 a, Vec3 b) { return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z; };
  std::sort(changed.begin(), changed.end(), before);
  std::vector<bool> atChange(mesh.vertices.size());
  for (std::size_t v = 0; v < atChange.size(); ++v) {
    atChange[v] = std::binary_search(changed.begin(), changed.end(), mesh.vertices[v], before);
  }
  const auto corners = [&](std::uint32_t t) {
    const Triangle& tri = mesh.triangles[t];
    return Corners{mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]};
  };
  const auto boxOfTriangle = [&](std::uint32_t t) {
    const Corners c = corners(t);
    return merged(boxOf(c[0], c[1]), boxOf(c[2], c[2]));
  };
  std::vector<std::uint32_t> suspects;
  std::vector<bool> suspect(mesh.triangles.size());
  for (std::uint32_t t = 0; t < mesh.triangles.size(); ++t) {
    const Triangle& tri = mesh.triangles[t];
    suspect[t] = atChange[tri[0]] || atChange[tri[1]] || atChange[tri[2]];
    if (suspect[t]) suspects.push_back(t);
  }
  if (suspects.empty()) return false;
  std::vector<Box3> boxes(suspects.size());
  std::vector<Vec3> normals(suspects.size());
  forEachRange(suspects.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      boxes[i] = boxOfTriangle(suspects[i]);
      normals[i] = unitNormal(corners(suspects[i]));
    }
  });
  Box3 all = boxes.front();
  for (const Box3& b : boxes) all = merged(all, b);
  const BoxTree tree(boxes, all);
  // Every triangle against the suspects near it; a pair of suspects once.
  std::atomic<bool> crossed{false};
  forEachRange(mesh.triangles.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (auto x = static_cast<std::uint32_t>(from); x < to && !crossed.load(std::memory_order_relaxed); ++x) {
      const Box3 box = boxOfTriangle(x);
      if (!meets(box, all)) continue;
      const Corners cx = corners(x);
      const Triangle& tx = mesh.triangles[x];
      std::optional<Vec3> nx;
      tree.query(box, [&](std::uint32_t i) {
        const std::uint32_t y = suspects[i];
        if (y == x || (suspect[x] && y < x) || crossed.load(std::memory_order_relaxed)) return;
        // Triangles of one flat face lie in its plane.
        if (!mesh.face.empty() && mesh.face[x] == mesh.face[y]) return;
        const Triangle& ty = mesh.triangles[y];
        int shared = 0;
        for (std::uint32_t v : tx) shared += v == ty[0] || v == ty[1] || v == ty[2];
        if (shared >= 2) return;
        if (!nx) nx = unitNormal(cx);
        if (crossDeeper(cx, *nx, corners(y), normals[i], depth)) crossed = true;
      });
    }
  });
  return crossed;
}

}  // namespace kernel::boolean
