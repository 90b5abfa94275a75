#include "kernel/boolean/intersections.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/predicates.h"

namespace kernel::boolean {
namespace {

std::vector<Box3> triangleBoxes(const Mesh& m) {
  std::vector<Box3> boxes;
  boxes.reserve(m.triangles.size());
  for (const Triangle& t : m.triangles) {
    boxes.push_back(inflated(merged(boxOf(m.vertices[t[0]], m.vertices[t[1]]), boxOf(m.vertices[t[2]], m.vertices[t[2]]))));
  }
  return boxes;
}

Box3 boxOfAll(const std::vector<Box3>& boxes) {
  Box3 all = boxes.front();
  for (const Box3& b : boxes) all = merged(all, b);
  return all;
}

// The intersection point of an edge with a triangle's plane, kept on the edge.
Vec3 pointOnPlane(Vec3 p, Vec3 q, const Mesh& m, std::uint32_t t) {
  const Triangle& tri = m.triangles[t];
  const Vec3 a = m.vertices[tri[0]];
  const Vec3 n = cross(m.vertices[tri[1]] - a, m.vertices[tri[2]] - a);
  const double dp = dot(n, p - a), dq = dot(n, q - a);
  double f = dp / (dp - dq);
  f = f >= 0 && f <= 1 ? f : f > 1 ? 1 : f < 0 ? 0 : 0.5;
  return p + f * (q - p);
}

struct Side {
  const Mesh& mesh;
  const Topology& topo;
  std::vector<Box3> boxes;
};

// Crossings of the edges of `from` through triangles of `to`.
template <typename Through>
void crossEdges(const Side& from, const Side& to, const Box3& toBox, const BoxTree& toTree, Through through,
                std::vector<Crossing>& out, std::vector<std::uint32_t>& edgeIds) {
  for (std::uint32_t e = 0; e < from.topo.edges.size(); ++e) {
    const Edge& edge = from.topo.edges[e];
    const Vec3 p = from.mesh.vertices[edge[0]], q = from.mesh.vertices[edge[1]];
    const Box3 box = inflated(boxOf(p, q));
    if (!meets(box, toBox)) continue;
    const std::size_t first = out.size();
    toTree.query(box, [&](std::uint32_t t) {
      const int sign = through(e, t);
      if (sign == 0) return;
      out.push_back({edge, t, sign, pointOnPlane(p, q, to.mesh, t)});
      edgeIds.push_back(e);
    });
    // In the order of the triangles, not of the tree's walk, so that every build numbers them alike.
    std::sort(out.begin() + first, out.end(),
              [](const Crossing& x, const Crossing& y) { return x.triangle < y.triangle; });
  }
}

// Winding numbers of every vertex of `side`: one ray cast up from a vertex of each connected part, the rest
// by adding the crossings along the edges.
template <typename Ray>
std::vector<int> windings(const Side& side, const Box3& otherBox, const BoxTree& otherTree,
                          const std::vector<Crossing>& crossings, const std::vector<std::uint32_t>& edgeIds, Ray ray) {
  const std::size_t nv = side.mesh.vertices.size(), ne = side.topo.edges.size();
  std::vector<int> change(ne, 0);
  for (std::size_t i = 0; i < crossings.size(); ++i) change[edgeIds[i]] += crossings[i].sign;
  std::vector<std::uint32_t> start(nv + 1, 0), along(2 * ne);
  for (const Edge& e : side.topo.edges) ++start[e[0] + 1], ++start[e[1] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::uint32_t e = 0; e < ne; ++e) along[fill[side.topo.edges[e][0]]++] = along[fill[side.topo.edges[e][1]]++] = e;

  constexpr int kUnknown = 1 << 30;
  std::vector<int> winding(nv, kUnknown);
  std::vector<std::uint32_t> queue;
  for (const Triangle& t : side.mesh.triangles) {
    const std::uint32_t seed = t[0];
    if (winding[seed] != kUnknown) continue;
    const Vec3 p = side.mesh.vertices[seed];
    int w = 0;
    const Box3 up{p, {p.x, p.y, std::max(p.z, otherBox.max.z)}};
    if (meets(up, otherBox)) otherTree.query(up, [&](std::uint32_t other) { w += ray(seed, other); });
    winding[seed] = w;
    queue.assign(1, seed);
    while (!queue.empty()) {
      const std::uint32_t v = queue.back();
      queue.pop_back();
      for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
        const Edge& e = side.topo.edges[along[i]];
        const std::uint32_t u = e[0] == v ? e[1] : e[0];
        if (winding[u] != kUnknown) continue;
        winding[u] = winding[v] + (e[0] == v ? change[along[i]] : -change[along[i]]);
        queue.push_back(u);
      }
    }
  }
  for (int& w : winding) w = w == kUnknown ? 0 : w;
  return winding;
}

}  // namespace

Found findCrossings(const Mesh& first, const Topology& firstTopology, const Mesh& second,
                    const Topology& secondTopology, bool growFirst) {
  Found found;
  Intersections& out = found.crossings;
  out.windingOfFirst.assign(first.vertices.size(), 0);
  out.windingOfSecond.assign(second.vertices.size(), 0);
  if (first.triangles.empty() || second.triangles.empty()) return found;
  const Side a{first, firstTopology, triangleBoxes(first)};
  const Side b{second, secondTopology, triangleBoxes(second)};
  const Box3 boxA = boxOfAll(a.boxes), boxB = boxOfAll(b.boxes);
  // Only triangles over, under or beside the other operand's box can meet its edges or the rays cast up
  // from its vertices.
  const auto upwards = [](Box3 box) {
    box.max.z = std::numeric_limits<double>::infinity();
    return box;
  };
  const BoxTree treeA(a.boxes, upwards(boxB)), treeB(b.boxes, upwards(boxA));
  const Predicates is(first, firstTopology, second, secondTopology, growFirst);
  crossEdges(a, b, boxB, treeB, [&](std::uint32_t e, std::uint32_t t) { return is.edgeOfFirstThrough(e, t); },
             out.edgesOfFirst, found.edgeOfFirst);
  crossEdges(b, a, boxA, treeA, [&](std::uint32_t e, std::uint32_t t) { return is.edgeOfSecondThrough(e, t); },
             out.edgesOfSecond, found.edgeOfSecond);
  out.windingOfFirst = windings(a, boxB, treeB, out.edgesOfFirst, found.edgeOfFirst,
                                [&](std::uint32_t v, std::uint32_t t) { return is.rayToTriangleOfSecond(v, t); });
  out.windingOfSecond = windings(b, boxA, treeA, out.edgesOfSecond, found.edgeOfSecond,
                                 [&](std::uint32_t v, std::uint32_t t) { return is.rayToTriangleOfFirst(v, t); });
  return found;
}

Intersections intersect(const Mesh& first, const Mesh& second, bool growFirst) {
  return findCrossings(first, topologyOf(first), second, topologyOf(second), growFirst).crossings;
}

}  // namespace kernel::boolean
