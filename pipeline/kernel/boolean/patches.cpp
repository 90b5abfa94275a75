// The patches of a mesh's flat faces: a flood over the edges inside each face, if asked not across folds.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/boolean/assembly.h"
#include "kernel/boolean/union_find.h"
#include "kernel/boolean/vec3.h"

namespace kernel::boolean {
namespace {

// Height over longest side below which a triangle is a sliver.
constexpr double kSliver = 1e-3;

double aspectOf(const Mesh& mesh, const Topology& topo, std::uint32_t t) {
  const double longest = longestIn(mesh.vertices, mesh.triangles[t]);
  return length(topo.faceNormal[t]) / (longest * longest);
}

// Triangles on an edge folded onto each other, as where a part touches itself face to face: they lie on
// opposite sheets. A sliver turned over (by a tiny turn) is no sheet of its own.
bool folded(const Mesh& mesh, const Topology& topo, std::uint32_t t, std::uint32_t u) {
  return dot(topo.faceNormal[t], topo.faceNormal[u]) < 0 && aspectOf(mesh, topo, t) > kSliver &&
         aspectOf(mesh, topo, u) > kSliver;
}

}  // namespace

Patches patchesOf(const Mesh& mesh, const Topology& topo, bool apartAtFolds) {
  const auto n = static_cast<std::uint32_t>(mesh.triangles.size());
  const auto faceAt = [&](std::uint32_t t) { return mesh.face.empty() ? t : mesh.face[t]; };
  std::vector<std::uint32_t> parent(n), foldAt;
  for (std::uint32_t t = 0; t < n; ++t) parent[t] = t;
  for (const auto& [t, u] : topo.triangleOf) {
    if (faceAt(t) != faceAt(u)) continue;
    const bool fold = folded(mesh, topo, t, u);
    if (fold && apartAtFolds) continue;
    if (fold) foldAt.push_back(t);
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
  patches.folded.assign(patches.face.size(), false);
  for (std::uint32_t t : foldAt) patches.folded[patches.ofTriangle[t]] = true;
  return patches;
}

}  // namespace kernel::boolean
