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

// Suspects of a face with this many or more are looked up through their face.
constexpr std::size_t kWideFace = 64;

// A flat face's suspects, with the plane they lie in: the unit normal of their summed areas through one of
// their corners, how far their own planes turn from it and how far their corners lie off it.
struct WideFace {
  std::uint32_t id;
  std::vector<std::uint32_t> members;  // places in the suspects
  Box3 box;
  Vec3 normal, at;
  double turn = 0, off = 0;
};

struct Groups {
  std::vector<std::uint32_t> loose;  // places in the suspects of those in no wide face
  std::vector<WideFace> faces;
};

Groups groupsOf(const Mesh& mesh, const std::vector<std::uint32_t>& suspects, const std::vector<Box3>& boxes,
                const std::vector<Vec3>& normals) {
  Groups groups;
  std::vector<std::uint32_t> order(suspects.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  if (mesh.face.empty()) {
    groups.loose = order;
    return groups;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return mesh.face[suspects[a]] < mesh.face[suspects[b]]; });
  for (std::size_t begin = 0, end = 0; begin < order.size(); begin = end) {
    const std::uint32_t id = mesh.face[suspects[order[begin]]];
    while (end < order.size() && mesh.face[suspects[order[end]]] == id) ++end;
    if (end - begin < kWideFace) {
      groups.loose.insert(groups.loose.end(), order.begin() + begin, order.begin() + end);
      continue;
    }
    WideFace face{id, {order.begin() + begin, order.begin() + end}, boxes[order[begin]], {}, {}};
    Vec3 sum{0, 0, 0};
    for (std::uint32_t i : face.members) {
      const Triangle& tri = mesh.triangles[suspects[i]];
      const Vec3 a = mesh.vertices[tri[0]];
      sum = sum + cross(mesh.vertices[tri[1]] - a, mesh.vertices[tri[2]] - a);
      face.box = merged(face.box, boxes[i]);
    }
    const double l = length(sum);
    if (!(l > 0)) {
      groups.loose.insert(groups.loose.end(), face.members.begin(), face.members.end());
      continue;
    }
    face.normal = (1 / l) * sum;
    face.at = mesh.vertices[mesh.triangles[suspects[face.members.front()]][0]];
    for (std::uint32_t i : face.members) {
      face.turn = std::max(face.turn, length(normals[i] - face.normal));
      for (std::uint32_t v : mesh.triangles[suspects[i]]) {
        face.off = std::max(face.off, std::abs(dot(face.normal, mesh.vertices[v] - face.at)));
      }
    }
    groups.faces.push_back(std::move(face));
  }
  std::sort(groups.loose.begin(), groups.loose.end());
  return groups;
}

// Whether triangle c (box `box`) reaches through the plane of none of the face's suspects by more than `depth`:
// its reach through one of them is at most its reach through the face's plane, and what that plane's turn over
// the boxes and its corners' distance off it can add.
bool passesBy(const Corners& c, const Box3& box, const WideFace& face, double depth) {
  const Box3 both = merged(box, face.box);
  const double across = length(both.max - both.min);
  const double spare = face.off + face.turn * across + 1e-15 * across;
  return reach(distances(c, {face.at, face.at, face.at}, face.normal)) + spare <= depth;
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
  const Groups groups = groupsOf(mesh, suspects, boxes, normals);
  std::vector<Box3> looseBoxes, faceBoxes;
  for (std::uint32_t i : groups.loose) looseBoxes.push_back(boxes[i]);
  for (const WideFace& face : groups.faces) faceBoxes.push_back(face.box);
  const BoxTree loose(looseBoxes, all), faces(faceBoxes, all);
  std::vector<BoxTree> members;
  for (const WideFace& face : groups.faces) {
    std::vector<Box3> of;
    for (std::uint32_t i : face.members) of.push_back(boxes[i]);
    members.emplace_back(of, all);
  }
  // Every triangle against the suspects near it; a pair of suspects once.
  std::atomic<bool> crossed{false};
  forEachRange(mesh.triangles.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (auto x = static_cast<std::uint32_t>(from); x < to && !crossed.load(std::memory_order_relaxed); ++x) {
      const Box3 box = boxOfTriangle(x);
      if (!meets(box, all)) continue;
      const Corners cx = corners(x);
      const Triangle& tx = mesh.triangles[x];
      std::optional<Vec3> nx;
      const auto visit = [&](std::uint32_t i) {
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
      };
      loose.query(box, [&](std::uint32_t k) { visit(groups.loose[k]); });
      faces.query(box, [&](std::uint32_t f) {
        const WideFace& face = groups.faces[f];
        if ((!mesh.face.empty() && mesh.face[x] == face.id) || passesBy(cx, box, face, depth)) return;
        members[f].query(box, [&](std::uint32_t k) { visit(face.members[k]); });
      });
    }
  });
  return crossed;
}

}  // namespace kernel::boolean
