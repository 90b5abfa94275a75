// The patches of a mesh's flat faces: a flood over the edges inside each face.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/boolean/assembly.h"
#include "kernel/boolean/union_find.h"

namespace kernel::boolean {

Patches patchesOf(const Mesh& mesh, const Topology& topo) {
  const auto n = static_cast<std::uint32_t>(mesh.triangles.size());
  const auto faceAt = [&](std::uint32_t t) { return mesh.face.empty() ? t : mesh.face[t]; };
  std::vector<std::uint32_t> parent(n);
  for (std::uint32_t t = 0; t < n; ++t) parent[t] = t;
  for (const auto& [t, u] : topo.triangleOf) {
    if (faceAt(t) != faceAt(u)) continue;
    const std::uint32_t x = rootOf(parent, t), y = rootOf(parent, u);
    // The smaller number leads, so that a patch's root is its first triangle.
    parent[std::max(x, y)] = std::min(x, y);
  }
  Patches patches;
  patches.ofTriangle.resize(n);
  for (std::uint32_t t = 0; t < n; ++t) {
    const std::uint32_t root = rootOf(parent, t);
    if (root == t) {
      patches.ofTriangle[t] = static_cast<std::uint32_t>(patches.face.size());
      patches.face.push_back(faceAt(t));
    } else {
      patches.ofTriangle[t] = patches.ofTriangle[root];
    }
  }
  return patches;
}

}  // namespace kernel::boolean
