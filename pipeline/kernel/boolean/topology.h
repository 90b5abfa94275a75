#pragma once
// Edges and normals of an operand, the lookups every predicate and the assembly need.
#include <cstdint>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/vec3.h"

namespace kernel::boolean {

struct Topology {
  std::vector<Edge> edges;                          // undirected, smaller vertex first
  std::vector<std::array<std::uint32_t, 3>> sides;  // per triangle: the edge of side k (corner k to k + 1)
  std::vector<std::array<std::int8_t, 3>> runs;     // +1 when side k runs its edge from edge[0] to edge[1]
  std::vector<std::array<std::uint32_t, 2>> triangleOf;  // per edge: the two triangles on it
  std::vector<Vec3> faceNormal;                     // per triangle, unnormalised (twice its area)
  std::vector<Vec3> vertexNormal;                   // per vertex, the sum of its triangles' normals
};

// Throws "boolean operand is not a closed mesh" where an edge is run more often one way than the other.
Topology topologyOf(const Mesh& mesh);

// Whether every directed edge, by vertex index, is run by exactly one triangle and its reverse by exactly
// one, and the triangles at each vertex form one fan: closed, oriented and manifold.
bool isClosedManifold(const Mesh& mesh);

}  // namespace kernel::boolean
