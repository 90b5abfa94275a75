#include "kernel/boolean/topology.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "kernel/boolean/short_sort.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

// Large operands are worked on in ranges side by side; smaller ones in one.
constexpr std::size_t kVerticesPerJob = 1 << 14;
constexpr std::size_t kTrianglesPerJob = 1 << 15;

}  // namespace

Topology topologyOf(const Mesh& mesh) {
  Topology topo;
  const std::size_t n = mesh.triangles.size(), nv = mesh.vertices.size();
  // Every side keyed by its undirected edge, in buckets by the smaller vertex and sorted within them, so
  // that the sides of an edge come next to each other.
  const auto key = [&](std::uint32_t side) {
    std::uint64_t a = mesh.triangles[side / 3][side % 3], b = mesh.triangles[side / 3][(side + 1) % 3];
    return a < b ? a << 32 | b : b << 32 | a;
  };
  // Each range of vertices numbers the edges whose smaller vertex it holds from where the ranges before end:
  // as many as the sides there run from their smaller vertex (one each way for every edge of a closed mesh).
  std::vector<std::uint32_t> bucket(nv + 1, 0), firstEdge((nv + kVerticesPerJob - 1) / kVerticesPerJob + 1, 0);
  for (std::uint32_t side = 0; side < 3 * n; ++side) {
    const std::uint32_t smaller = static_cast<std::uint32_t>(key(side) >> 32);
    ++bucket[smaller + 1];
    if (mesh.triangles[side / 3][side % 3] == smaller) ++firstEdge[smaller / kVerticesPerJob + 1];
  }
  for (std::size_t v = 0; v + 1 < bucket.size(); ++v) bucket[v + 1] += bucket[v];
  std::partial_sum(firstEdge.begin(), firstEdge.end(), firstEdge.begin());
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(3 * n);
  std::vector<std::uint32_t> fill(bucket.begin(), bucket.end() - 1);
  for (std::uint32_t side = 0; side < 3 * n; ++side) keyed[fill[key(side) >> 32]++] = {key(side), side};
  topo.sides.resize(n);
  topo.runs.resize(n);
  topo.edges.resize(firstEdge.back());
  topo.triangleOf.resize(firstEdge.back());
  // The edges of each range of vertices in order, with the sides that run each one way and the other. Where
  // more than two triangles meet at an edge (solids touching along it), each side run one way is paired with
  // one run the other way, as if the touching parts were apart.
  forEachRange(nv, kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t v = from; v < to; ++v) sortShort(keyed.begin() + bucket[v], keyed.begin() + bucket[v + 1]);
    std::uint32_t id = firstEdge[from / kVerticesPerJob];
    const auto add = [&](const Edge& e, std::uint32_t forward, std::uint32_t backward) {
      topo.edges[id] = e;
      topo.triangleOf[id] = {forward / 3, backward / 3};
      topo.sides[forward / 3][forward % 3] = id;
      topo.runs[forward / 3][forward % 3] = 1;
      topo.sides[backward / 3][backward % 3] = id;
      topo.runs[backward / 3][backward % 3] = -1;
      ++id;
    };
    std::vector<std::uint32_t> forward, backward;
    for (std::size_t i = bucket[from]; i < bucket[to];) {
      const std::uint64_t k = keyed[i].first;
      std::size_t j = i + 1;
      while (j < bucket[to] && keyed[j].first == k) ++j;
      const Edge e{static_cast<std::uint32_t>(k >> 32), static_cast<std::uint32_t>(k)};
      const auto runsForward = [&](std::uint32_t side) { return mesh.triangles[side / 3][side % 3] == e[0]; };
      const std::uint32_t s = keyed[i].second;
      if (j - i == 2 && runsForward(s) != runsForward(keyed[i + 1].second)) {
        const std::uint32_t r = keyed[i + 1].second;
        runsForward(s) ? add(e, s, r) : add(e, r, s);
      } else {
        forward.clear();
        backward.clear();
        for (std::size_t m = i; m < j; ++m) (runsForward(keyed[m].second) ? forward : backward).push_back(keyed[m].second);
        if (forward.size() != backward.size()) throw std::runtime_error("boolean operand is not a closed mesh");
        for (std::size_t m = 0; m < forward.size(); ++m) add(e, forward[m], backward[m]);
      }
      i = j;
    }
  });
  // Each flat face at a vertex counts once, whatever its area and however many triangles it has there:
  // otherwise a face cut into many triangles would turn the normal towards itself, and moving the vertex
  // along it would no longer move it out of the solid.
  topo.faceNormal.resize(n);
  std::vector<Vec3> unit(n);  // the normal made of length 1, where it has a length
  std::vector<char> flat(n);
  forEachRange(n, kTrianglesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t t = from; t < to; ++t) {
      const Triangle& tri = mesh.triangles[t];
      const Vec3 a = mesh.vertices[tri[0]];
      const Vec3 normal = cross(mesh.vertices[tri[1]] - a, mesh.vertices[tri[2]] - a);
      const double length = std::sqrt(dot(normal, normal));
      topo.faceNormal[t] = normal;
      flat[t] = length == 0;
      unit[t] = flat[t] ? Vec3{0, 0, 0} : (1 / length) * normal;
    }
  });
  std::vector<std::uint32_t> start(nv + 1, 0), around(3 * n);
  for (const Triangle& tri : mesh.triangles) {
    for (std::uint32_t v : tri) ++start[v + 1];
  }
  for (std::size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t t = 0; t < n; ++t) {
    for (std::uint32_t v : mesh.triangles[t]) around[next[v]++] = t;
  }
  const std::uint32_t* faces = mesh.face.empty() ? nullptr : mesh.face.data();
  const auto faceOf = [&](std::uint32_t t) { return faces ? faces[t] : t; };
  topo.vertexNormal.assign(nv, Vec3{});
  forEachRange(nv, kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t v = from; v < to; ++v) {
      std::uint32_t counted = start[v];  // the triangles counted at v are moved to the front of its list
      for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
        const std::uint32_t t = around[i];
        bool again = flat[t];
        for (std::uint32_t j = start[v]; j < counted && !again; ++j) again = faceOf(around[j]) == faceOf(t);
        if (again) continue;
        topo.vertexNormal[v] = topo.vertexNormal[v] + unit[t];
        around[counted++] = t;
      }
    }
  });
  return topo;
}

bool isClosedManifold(const Mesh& mesh) {
  // The edges leaving each vertex: where each ends and the corner its triangle turns to next.
  struct Leaving {
    std::uint32_t to, then;
    bool operator<(const Leaving& other) const { return to < other.to; }
  };
  std::vector<std::uint32_t> start(mesh.vertices.size() + 1, 0);
  std::vector<Leaving> leaving(3 * mesh.triangles.size());
  for (const Triangle& t : mesh.triangles) {
    for (std::uint32_t v : t) ++start[v + 1];
  }
  for (std::size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (const Triangle& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) leaving[fill[t[k]]++] = {t[(k + 1) % 3], t[(k + 2) % 3]};
  }
  // Each vertex is looked at on its own. Going round it, each triangle leads to the one across its other side
  // there: the edge leaving the vertex towards the corner the triangle turns to next. It is closed, oriented
  // and one fan where that edge is run by exactly one triangle for each, and the walk from any one meets
  // every triangle at the vertex before it comes back; then every edge is run once each way (the edges
  // leaving the vertex end at other vertices once each, and those coming in start there once each).
  std::atomic<bool> closed{true};
  const auto oneFan = [](std::vector<Leaving>::iterator first, std::vector<Leaving>::iterator last,
                         std::vector<std::uint32_t>& next) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    next.resize(n);
    if (n <= 32) {
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t found = 0, count = 0;
        for (std::size_t j = 0; j < n; ++j) {
          if (first[j].to == first[i].then) found = j, ++count;
        }
        if (count != 1) return false;
        next[i] = static_cast<std::uint32_t>(found);
      }
    } else {
      // Many triangles at one vertex (a fan's centre): looked up by where their edges end.
      std::sort(first, last);
      for (std::size_t i = 0; i < n; ++i) {
        const auto [lo, hi] = std::equal_range(first, last, Leaving{first[i].then, 0});
        if (hi - lo != 1) return false;
        next[i] = static_cast<std::uint32_t>(lo - first);
      }
    }
    std::size_t steps = 0, at = 0;
    do {
      at = next[at];
      ++steps;
    } while (at != 0 && steps <= n);
    return steps == n;
  };
  forEachRange(mesh.vertices.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    std::vector<std::uint32_t> next;
    for (std::size_t a = from; a < to && closed.load(std::memory_order_relaxed); ++a) {
      const auto first = leaving.begin() + start[a], last = leaving.begin() + start[a + 1];
      if (first != last && !oneFan(first, last, next)) closed = false;
    }
  });
  return closed;
}

}  // namespace kernel::boolean
