// Stand-ins until the face tools land; this file goes when they do.
#include <cmath>
#include <numeric>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/topology.h"

namespace kernel::boolean {

// Joins triangles across shared edges with a union-find and returns a face number for each
// triangle, counted from 0 in order of first appearance: leaders 1, 1, 2 give faces 0, 0, 1.
std::vector<std::uint32_t> flatFaces(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles,
                                     const std::vector<Rgb>& colours, double tolerance) {
  const Mesh m{vertices, triangles, {}};
  const Topology topo = topologyOf(m);
  std::vector<std::uint32_t> leader(triangles.size());
  std::iota(leader.begin(), leader.end(), 0u);
  const auto find = [&](std::uint32_t i) {
    while (leader[i] != i) i = leader[i] = leader[leader[i]];
    return i;
  };
  for (const auto& on : topo.triangleOf) {
    const Vec3 n = topo.faceNormal[on[0]];
    const double len = std::sqrt(dot(n, n));
    // A triangle without area has no plane to measure from, so as the first of an edge's pair it
    // joins nothing there.
    bool flat = len > 0;
    for (std::uint32_t v : triangles[on[1]]) {
      // The normal is not of unit length, so the tolerance is scaled by that length instead of
      // dividing the distance by it.
      flat = flat && std::abs(dot(n, vertices[v] - vertices[triangles[on[0]][0]])) <= tolerance * len;
    }
    if (!colours.empty()) {
      const Rgb a = colours[on[0]], b = colours[on[1]];
      flat = flat && a.r == b.r && a.g == b.g && a.b == b.b;
    }
    if (flat) leader[find(on[0])] = find(on[1]);
  }
  std::vector<std::uint32_t> face(triangles.size()), number(triangles.size(), ~0u);
  std::uint32_t count = 0;
  for (std::uint32_t t = 0; t < triangles.size(); ++t) {
    const std::uint32_t l = find(t);
    if (number[l] == ~0u) number[l] = count++;
    face[t] = number[l];
  }
  return face;
}

void removeDegenerates(Mesh&, double) {}

}  // namespace kernel::boolean
