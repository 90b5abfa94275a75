#pragma once
// The mesh boolean in doubles. Robust by construction rather than by exact numbers: every coincidence
// (shared vertices, coplanar faces, an edge on an edge, a vertex on a face) is broken by one symbolic
// perturbation, so the crossings found are consistent with one another and the result is a closed,
// oriented manifold whatever the inputs' degeneracies.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel.h"

namespace kernel::boolean {

// An operand or a result: a closed, outward-oriented, manifold triangle mesh. `face` gives, per triangle,
// the flat face it belongs to: triangles of one face are coplanar neighbours of one colour, and a result
// keeps the operands' face numbers (those of the second operand offset by the first's face count), so that
// colours follow and the pieces of one face are triangulated together.
struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<Triangle> triangles;
  std::vector<std::uint32_t> face;
};

enum class Op { Union, Difference, Intersection };

// An undirected edge, smaller vertex index first.
using Edge = std::array<std::uint32_t, 2>;

// An edge of one operand passing through a triangle of the other.
struct Crossing {
  Edge edge;
  std::uint32_t triangle;
  // The change of the edge's winding number about the other solid, running from edge[0] to edge[1]:
  // +1 where it enters, -1 where it leaves.
  int sign;
  Vec3 point;
};

// Where two operands cross, under the one perturbation: the first operand is grown infinitesimally (for
// a union) or shrunk (otherwise) along its vertex normals, and every remaining tie is broken the same
// way each time it is met.
struct Intersections {
  std::vector<Crossing> edgesOfFirst;   // edges of the first operand through triangles of the second
  std::vector<Crossing> edgesOfSecond;  // and the other way round
  // Winding number of each vertex about the other solid (0 outside, 1 inside for closed operands).
  // For every edge: winding[edge[1]] == winding[edge[0]] + the sum of its crossings' signs.
  std::vector<int> windingOfFirst;
  std::vector<int> windingOfSecond;
};

Intersections intersect(const Mesh& first, const Mesh& second, bool growFirst);

// The result of op on the operands; closed, outward-oriented and manifold.
Mesh apply(const Mesh& first, const Mesh& second, Op op);

// Triangles covering one flat face given by its boundary's directed edges in any order (the region lies to
// their left seen from the tip of `normal`; outlines may touch at vertices, and may cross slightly where
// rounding moved them). Every edge is the side of exactly one triangle, run the same way; no vertex is added
// and none is left out. Never fails. Outlines that cancel out (a face of no area) give triangles of no area;
// an edge and its reverse touching no other edge bound nothing and are left out.
using DirectedEdge = std::array<std::uint32_t, 2>;
std::vector<Triangle> triangulateFace(const std::vector<Vec3>& vertices, const std::vector<DirectedEdge>& edges,
                                      Vec3 normal);

// Groups a mesh's triangles into flat faces: neighbours whose planes agree within `tolerance` (a distance)
// and whose colours (one per triangle, or none) are equal share a face number.
std::vector<std::uint32_t> flatFaces(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles,
                                     const std::vector<Rgb>& colours, double tolerance);

// Removes triangles of (nearly) zero area - lower than `epsilon` over their longest side - by collapsing
// edges shorter than `epsilon`, flipping the longest edges of caps (or laying the triangles of a cap's face
// round it anew) and dropping triangles that lie on their own mirror image, keeping the mesh closed, oriented
// and manifold and each triangle's face number. What no such step can mend stays; vertices no longer used are
// dropped (the rest renumbered in order of first use).
// With `as_float`, triangles and edges are judged also on their corners rounded to float32 (the corners
// themselves keep their doubles). A part still holding such a triangle afterwards and thinner than `thin` on
// average (at least epsilon) goes as a whole. Returns whether a triangle lower than `epsilon` is left.
bool removeDegenerates(Mesh& mesh, double epsilon, bool as_float = false, double thin = 0);
// The same, adding to `mended` the corners cornersToMend(mesh, epsilon, as_float) gives before it.
bool removeDegenerates(Mesh& mesh, double epsilon, bool as_float, double thin, std::vector<Vec3>& mended);

// The corners of the triangles removeDegenerates(mesh, epsilon, as_float) mends: every triangle it changes or
// makes holds one of them.
std::vector<Vec3> cornersToMend(const Mesh& mesh, double epsilon, bool as_float);

// Whether a triangle of the mesh is lower than `epsilon` over its longest side.
bool holdsFlat(const Mesh& mesh, double epsilon);

// Drops every part (triangles joined by corners) that holds a triangle `low` says is of no area and whose
// volume is under `thickness` over half its area; returns whether it dropped any. Vertices no longer used
// are dropped, the rest renumbered in order of first use.
bool dropThinParts(Mesh& mesh, double thickness, const std::function<bool(const Triangle&)>& low);

// Welds corners at one point that an edge joins (as rounding to float32 leaves them) and drops the triangles
// of no area this makes, where the mesh stays closed; returns whether it did. Vertices no longer used are
// dropped, the rest renumbered in order of first use.
bool weldCoincidentCorners(Mesh& mesh);

}  // namespace kernel::boolean
