#pragma once
// What the parts of the assembly share: which pieces of an operand are kept, and the segments where the
// operands' triangles cross.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/intersections.h"

namespace kernel::boolean {

// Which pieces of one operand the result keeps: those where coefficient + shared * winding, times the
// orientation they are kept in, is positive.
struct Rule {
  int coefficient;
  int shared;
  int orientation;  // -1: kept turned round
  bool keeps(int winding) const { return orientation * (coefficient + shared * winding) > 0; }
  bool keepsInside() const { return keeps(1) && !keeps(0); }
};

// The patches of an operand's flat faces: triangles of one face joined by edges, each cut again on its own.
// Patches of one face may only touch, as where a union of nearly coincident faces left a part lying on
// another: cut together, one would be a hole in the other with corners an ulp off the outline's, which the
// triangulation cannot follow. Where asked, triangles of a face folded onto each other along an edge (a part
// touching itself face to face) are apart too: as one, their outline may cross itself.
struct Patches {
  std::vector<std::uint32_t> ofTriangle;
  std::vector<std::uint32_t> face;  // per patch, the face it is of
  std::vector<bool> folded;         // per patch, whether it holds such a fold
};

Patches patchesOf(const Mesh& mesh, const Topology& topo, bool apartAtFolds);

struct Side {
  const Mesh& mesh;
  const Topology& topo;
  const std::vector<Crossing>& crossings;
  const std::vector<std::uint32_t>& edgeOf;
  const std::vector<int>& winding;
  const Patches& patches;
  Rule rule;
  std::uint32_t vertexBase;    // where its vertices start in the result
  std::uint32_t crossingBase;  // where the points of its edges' crossings start
  std::uint32_t faceBase;
};

inline std::uint32_t patchOf(const Side& s, std::uint32_t t) { return s.patches.ofTriangle[t]; }

inline std::uint32_t faceCount(const Mesh& m) {
  if (m.face.empty()) return static_cast<std::uint32_t>(m.triangles.size());
  return *std::max_element(m.face.begin(), m.face.end()) + 1;
}

inline int runOf(const Topology& topo, std::uint32_t t, std::uint32_t e) {
  for (int k = 0; k < 3; ++k) {
    if (topo.sides[t][k] == e) return topo.runs[t][k];
  }
  return 0;
}

struct Segment {
  std::uint32_t patch;
  DirectedEdge edge;
};

// The segments where the triangles of the two operands cross, for the patches of each; marks the triangles
// that are cut.
void crossTriangles(const Side& a, const Side& b, std::vector<Segment>& ofA, std::vector<Segment>& ofB,
                    std::vector<bool>& cutA, std::vector<bool>& cutB);

// Where an edge inside a flat face crosses the other operand, its point lies on the straight cut through
// that face: the two segments meeting there are joined into one, in the faces of both operands, so that
// the cut has no needless corners. Points of edges between faces, or met by more segments, stay.
void joinStraightCuts(const Side& a, const Side& b, std::vector<Segment>& ofA, std::vector<Segment>& ofB);

// The corners of `moving` within `slack` of a corner of `fixed` (both within `common`), each with the
// nearest such corner: corners of results computed apart that should be one (the two sides of one cut, a
// copy turned by a quarter turn). Put on them, they coincide, and the perturbation settles how they meet;
// an ulp apart, they would leave slivers too thin for the assembly to tell apart.
std::vector<std::pair<std::uint32_t, Vec3>> cornersWithinRounding(const std::vector<Vec3>& fixed,
                                                                  const std::vector<Vec3>& moving, const Box3& common,
                                                                  double slack);

// Each vertex's first copy at exactly its position: crossings that fall on a corner, and operands that
// share corners, meet there. Only vertices in `common` (where both operands are) can have copies. The
// vertices of the second operand start at `firstOfSecond`, the crossings at `firstCrossing`: copies of one
// operand alone at a place (where it touches itself) stay apart.
std::vector<std::uint32_t> firstAtPlace(const std::vector<Vec3>& vertices, const Box3& common,
                                        std::uint32_t firstOfSecond, std::uint32_t firstCrossing);

// Drops edges that shrank to a point and pairs of edges run both ways between the same vertices: both are
// what is left of regions of no area, which the face's outline does not need.
void dropEmpty(std::vector<DirectedEdge>& edges);

// Cuts off the spikes of no area that a face's outline runs out and back along (slivers of the
// perturbation, flattened by rounding): each becomes a triangle of its own, left to the removal of
// degenerates, so that the triangulation of the rest never meets them. Returns those triangles.
std::vector<Triangle> clipSpikes(const std::vector<Vec3>& vertices, std::vector<DirectedEdge>& edges);

// Drops pairs of triangles on the same corners run opposite ways (faces laid on each other, or two faces
// that both cut the same ear of no area off their common outline): each cancels the other's sides, and
// together they would make their edges shared by more than two triangles. Only triangles with a corner in
// `region` can have such a partner (a pair of no area may reach out of it).
void dropCancelling(Mesh& m, const Box3& region);

// Where parts of the result touch along an edge or at a corner, gives each part its own copies of the
// vertices there, so that every edge has two triangles and every vertex one fan. Only crossings (from
// `firstCrossing` on) and vertices that `place` (see firstAtPlace) made of several can be shared so.
void splitTouching(Mesh& m, const std::vector<std::uint32_t>& place, std::uint32_t firstCrossing);

}  // namespace kernel::boolean
