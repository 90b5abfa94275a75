#include "kernel/boolean/topology.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kernel::boolean {

Topology topologyOf(const Mesh& mesh) {
  Topology topo;
  const std::size_t n = mesh.triangles.size();
  // Every side keyed by its undirected edge; the two sides of an edge sort next to each other.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
  keyed.reserve(3 * n);
  for (std::size_t t = 0; t < n; ++t) {
    for (int k = 0; k < 3; ++k) {
      std::uint64_t a = mesh.triangles[t][k], b = mesh.triangles[t][(k + 1) % 3];
      if (a > b) std::swap(a, b);
      keyed.push_back({a << 32 | b, static_cast<std::uint32_t>(3 * t + k)});
    }
  }
  std::sort(keyed.begin(), keyed.end());
  topo.sides.resize(n);
  topo.runs.resize(n);
  topo.edges.reserve(keyed.size() / 2);
  topo.triangleOf.reserve(keyed.size() / 2);
  for (std::size_t i = 0; i < keyed.size(); i += 2) {
    if (i + 1 >= keyed.size() || keyed[i].first != keyed[i + 1].first ||
        (i + 2 < keyed.size() && keyed[i + 2].first == keyed[i].first)) {
      throw std::runtime_error("boolean operand is not a closed manifold mesh");
    }
    const auto id = static_cast<std::uint32_t>(topo.edges.size());
    const Edge e{static_cast<std::uint32_t>(keyed[i].first >> 32), static_cast<std::uint32_t>(keyed[i].first)};
    topo.edges.push_back(e);
    std::array<std::uint32_t, 2> on{};
    for (int j = 0; j < 2; ++j) {
      const std::uint32_t side = keyed[i + j].second, t = side / 3, k = side % 3;
      topo.sides[t][k] = id;
      topo.runs[t][k] = mesh.triangles[t][k] == e[0] ? 1 : -1;
      on[j] = t;
    }
    if (topo.runs[on[0]][keyed[i].second % 3] == topo.runs[on[1]][keyed[i + 1].second % 3]) {
      throw std::runtime_error("boolean operand is not consistently oriented");
    }
    topo.triangleOf.push_back(on);
  }
  topo.faceNormal.resize(n);
  topo.vertexNormal.assign(mesh.vertices.size(), Vec3{});
  for (std::size_t t = 0; t < n; ++t) {
    const Triangle& tri = mesh.triangles[t];
    const Vec3 a = mesh.vertices[tri[0]];
    const Vec3 normal = cross(mesh.vertices[tri[1]] - a, mesh.vertices[tri[2]] - a);
    topo.faceNormal[t] = normal;
    for (std::uint32_t v : tri) topo.vertexNormal[v] = topo.vertexNormal[v] + normal;
  }
  return topo;
}

}  // namespace kernel::boolean
