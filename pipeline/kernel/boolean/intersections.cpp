#include "kernel/boolean/intersections.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/predicates.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

// Large operands are worked on in ranges of this many triangles or edges side by side.
constexpr std::size_t kPerJob = 1 << 12;

std::vector<Box3> triangleBoxes(const Mesh& m) {
  std::vector<Box3> boxes(m.triangles.size());
  forEachRange(boxes.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const Triangle& t = m.triangles[i];
      const Vec3 a = m.vertices[t[0]], b = m.vertices[t[1]], c = m.vertices[t[2]];
      boxes[i] = inflated(merged(boxOf(a, b), boxOf(c, c)));
    }
  });
  return boxes;
}

Box3 boxOfAll(const std::vector<Box3>& boxes) {
  Box3 all = boxes.front();
  for (const Box3& b : boxes) all = merged(all, b);
  return all;
}

// The part of the edge from p to q inside the triangle (corners a, b, c, normal n) in whose plane it lies, as
// fractions along it; empty (the first above the second) where it misses the triangle.
std::pair<double, double> partInside(Vec3 p, Vec3 q, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  double lo = 0, hi = 1;
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    const Vec3 out = cross(to - from, n);
    const double sp = dot(out, p - from), sq = dot(out, q - from);
    if (sp > 0 && sq > 0) return {1, 0};
    if (sp > 0) lo = std::max(lo, sp / (sp - sq));
    if (sq > 0) hi = std::min(hi, sp / (sp - sq));
  }
  return {lo, hi};
}

// The intersection point of an edge with a triangle's plane, kept on the edge. An edge in the plane crosses
// the triangle only as the ties' moves tilt the two apart, somewhere in the triangle: at the edge's middle
// where that is in it, else at the middle of the edge's part in it. `unsure` tells whether rounding may have
// moved the point along an edge nearly in the plane by more than a few slacks.
Vec3 pointOnPlane(Vec3 p, Vec3 q, const Mesh& m, std::uint32_t t, double slack, bool& unsure) {
  const Triangle& tri = m.triangles[t];
  const Vec3 a = m.vertices[tri[0]], b = m.vertices[tri[1]], c = m.vertices[tri[2]];
  const Vec3 n = cross(b - a, c - a);
  const double dp = dot(n, p - a), dq = dot(n, q - a);
  // The distances' rounding error (the normal's own included), which moves the point by its share of their
  // difference along the edge.
  const double error = 1e-15 * (length(n) + length(b - a) * length(c - a)) * std::max(length(p - a), length(q - a));
  unsure = dp != dq && !(error * length(q - p) <= 3 * slack * std::abs(dp - dq));
  double f = dp / (dp - dq);
  if (dp == dq) {
    const auto [lo, hi] = partInside(p, q, a, b, c, n);
    f = lo <= hi && (lo > 0.5 || hi < 0.5) ? (lo + hi) / 2 : 0.5;
  }
  f = f >= 0 && f <= 1 ? f : f > 1 ? 1 : f < 0 ? 0 : 0.5;
  Vec3 x = p + f * (q - p);
  // On a face square to an axis the point has the face's coordinate there, which rounding along the edge
  // would move by an ulp: off the plane, the faces through it would no longer be flat.
  for (double Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
    if (a.*axis == b.*axis && b.*axis == c.*axis) x.*axis = a.*axis;
  }
  // A crossing at a corner of either part is that corner: rounding must not set them apart, or the faces
  // meeting there would not close.
  for (const Vec3 corner : {p, q, a, b, c}) {
    if (withinRounding(x, corner, slack)) return corner;
  }
  return x;
}

struct Side {
  const Mesh& mesh;
  const Topology& topo;
  std::vector<Box3> boxes;
};

// Crossings of the edges of `from` through triangles of `to`, in the order of the edges: each range of edges
// finds its own, and they are put together in the order of the ranges.
template <typename Through>
void crossEdges(const Side& from, const Side& to, const Box3& toBox, const BoxTree& toTree, Through through,
                double slack, std::vector<Crossing>& out, std::vector<std::uint32_t>& edgeIds,
                std::vector<Vec3>& unsurePoints) {
  const std::size_t ne = from.topo.edges.size();
  std::vector<std::vector<Crossing>> found((ne + kPerJob - 1) / kPerJob);
  std::vector<std::vector<std::uint32_t>> ids(found.size());
  std::vector<std::vector<Vec3>> unsures(found.size());
  forEachRange(ne, kPerJob, [&](std::size_t begin, std::size_t end) {
    std::vector<Crossing>& crossings = found[begin / kPerJob];
    std::vector<std::uint32_t>& edges = ids[begin / kPerJob];
    std::vector<Vec3>& unsure = unsures[begin / kPerJob];
    EdgeMemo memo;
    std::vector<std::uint32_t> near;
    std::vector<int> changes;
    for (auto e = static_cast<std::uint32_t>(begin); e < end; ++e) {
      const Edge& edge = from.topo.edges[e];
      const Vec3 p = from.mesh.vertices[edge[0]], q = from.mesh.vertices[edge[1]];
      const Box3 box = boxOf(p, q);  // the triangles' boxes are grown enough for both
      if (!meets(box, toBox)) continue;
      near.clear();
      toTree.query(box, [&](std::uint32_t t) { near.push_back(t); });
      if (near.empty()) continue;
      through(e, near, memo, changes);
      const std::size_t first = crossings.size();
      for (std::size_t i = 0; i < near.size(); ++i) {
        if (changes[i] == 0) continue;
        bool unsurePoint = false;
        crossings.push_back({edge, near[i], changes[i], pointOnPlane(p, q, to.mesh, near[i], slack, unsurePoint)});
        if (unsurePoint) unsure.push_back(crossings.back().point);
        edges.push_back(e);
      }
      // In the order of the triangles, not of the tree's walk, so that every build numbers them alike.
      std::sort(crossings.begin() + first, crossings.end(),
                [](const Crossing& x, const Crossing& y) { return x.triangle < y.triangle; });
    }
  });
  for (std::size_t r = 0; r < found.size(); ++r) {
    out.insert(out.end(), found[r].begin(), found[r].end());
    edgeIds.insert(edgeIds.end(), ids[r].begin(), ids[r].end());
    unsurePoints.insert(unsurePoints.end(), unsures[r].begin(), unsures[r].end());
  }
}

// Winding numbers of every vertex of `side`: relative ones by adding the crossings along the edges of each
// connected part, then made absolute at a vertex outside the other operand's box (where it is 0) or, for
// a part wholly within that box, by a ray cast up from one vertex.
template <typename Ray>
std::vector<int> windings(const Side& side, const Side& other, const Box3& otherBox,
                          const std::vector<Crossing>& crossings, const std::vector<std::uint32_t>& edgeIds, Ray ray) {
  const std::size_t nv = side.mesh.vertices.size(), ne = side.topo.edges.size();
  std::vector<int> change(ne, 0);
  for (std::size_t i = 0; i < crossings.size(); ++i) change[edgeIds[i]] += crossings[i].sign;
  std::vector<std::uint32_t> start(nv + 1, 0), along(2 * ne);
  for (const Edge& e : side.topo.edges) ++start[e[0] + 1], ++start[e[1] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::uint32_t e = 0; e < ne; ++e) {
    along[fill[side.topo.edges[e][0]]++] = along[fill[side.topo.edges[e][1]]++] = e;
  }

  constexpr int kUnknown = 1 << 30;
  std::vector<int> winding(nv, kUnknown);
  std::vector<std::uint32_t> part;
  for (const Triangle& t : side.mesh.triangles) {
    const std::uint32_t seed = t[0];
    if (winding[seed] != kUnknown) continue;
    winding[seed] = 0;
    part.assign(1, seed);
    std::int64_t outside = -1;
    for (std::size_t k = 0; k < part.size(); ++k) {
      const std::uint32_t v = part[k];
      const Vec3 p = side.mesh.vertices[v];
      if (outside < 0 && !meets(boxOf(p, p), otherBox)) outside = v;
      for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
        const Edge& e = side.topo.edges[along[i]];
        const std::uint32_t u = e[0] == v ? e[1] : e[0];
        if (winding[u] != kUnknown) continue;
        winding[u] = winding[v] + (e[0] == v ? change[along[i]] : -change[along[i]]);
        part.push_back(u);
      }
    }
    int offset = 0;
    if (outside >= 0) {
      offset = -winding[outside];
    } else {
      const Vec3 p = side.mesh.vertices[seed];
      for (std::uint32_t o = 0; o < other.boxes.size(); ++o) {
        const Box3& box = other.boxes[o];
        if (box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && p.z <= box.max.z) {
          offset += ray(seed, o);
        }
      }
    }
    for (std::uint32_t v : part) winding[v] += offset;
  }
  for (int& w : winding) w = w == kUnknown ? 0 : w;
  return winding;
}

}  // namespace

Found findCrossings(const Mesh& first, const Topology& firstTopology, const Mesh& second,
                    const Topology& secondTopology, bool growFirst, double slack) {
  Found found;
  Intersections& out = found.crossings;
  out.windingOfFirst.assign(first.vertices.size(), 0);
  out.windingOfSecond.assign(second.vertices.size(), 0);
  if (first.triangles.empty() || second.triangles.empty()) return found;
  // Each operand's share of the work beside the other's.
  const auto both = [](const std::function<void(bool)>& job) { forEachIndex(2, [&](std::size_t i) { job(i == 0); }); };
  std::vector<Box3> boxesOfFirst, boxesOfSecond;
  both([&](bool isFirst) { (isFirst ? boxesOfFirst : boxesOfSecond) = triangleBoxes(isFirst ? first : second); });
  const Side a{first, firstTopology, std::move(boxesOfFirst)};
  const Side b{second, secondTopology, std::move(boxesOfSecond)};
  const Box3 boxA = boxOfAll(a.boxes), boxB = boxOfAll(b.boxes);
  // Only triangles within the other operand's box can meet its edges.
  std::optional<BoxTree> treeA, treeB;
  both([&](bool isFirst) { isFirst ? treeA.emplace(a.boxes, boxB) : treeB.emplace(b.boxes, boxA); });
  const Predicates is(first, firstTopology, second, secondTopology, growFirst);
  std::vector<Vec3> unsureOfSecond;
  both([&](bool isFirst) {
    if (isFirst) {
      crossEdges(a, b, boxB, *treeB,
                 [&](std::uint32_t e, const std::vector<std::uint32_t>& near, EdgeMemo& memo,
                     std::vector<int>& changes) { is.edgeOfFirstThrough(e, near, memo, changes); },
                 slack, out.edgesOfFirst, found.edgeOfFirst, found.unsure);
    } else {
      crossEdges(b, a, boxA, *treeA,
                 [&](std::uint32_t e, const std::vector<std::uint32_t>& near, EdgeMemo& memo,
                     std::vector<int>& changes) { is.edgeOfSecondThrough(e, near, memo, changes); },
                 slack, out.edgesOfSecond, found.edgeOfSecond, unsureOfSecond);
    }
  });
  found.unsure.insert(found.unsure.end(), unsureOfSecond.begin(), unsureOfSecond.end());
  both([&](bool isFirst) {
    if (isFirst) {
      out.windingOfFirst = windings(a, b, boxB, out.edgesOfFirst, found.edgeOfFirst,
                                    [&](std::uint32_t v, std::uint32_t t) { return is.rayToTriangleOfSecond(v, t); });
    } else {
      out.windingOfSecond = windings(b, a, boxA, out.edgesOfSecond, found.edgeOfSecond,
                                     [&](std::uint32_t v, std::uint32_t t) { return is.rayToTriangleOfFirst(v, t); });
    }
  });
  return found;
}

Intersections intersect(const Mesh& first, const Mesh& second, bool growFirst) {
  const double size = std::max(largestCoordinate(first.vertices), largestCoordinate(second.vertices));
  return findCrossings(first, topologyOf(first), second, topologyOf(second), growFirst, roundingSlack(size)).crossings;
}

}  // namespace kernel::boolean
