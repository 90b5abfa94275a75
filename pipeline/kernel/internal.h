#pragma once
// Shared by the kernel's own .cpp files only.

#include <memory>
#include <optional>
#include <vector>

#include "kernel.h"

namespace kernel {

struct ExactMesh;

struct SolidData {
  std::vector<Vec3> vertices;
  std::vector<Triangle> triangles;
  std::vector<Rgb> face_colors;  // one per triangle, or none
  // A boolean's result in exact numbers, kept so that chained booleans do not round in between.
  std::shared_ptr<const ExactMesh> exact;
  // Closed parts that touch one another along an edge or at a corner (a union with no manifold result),
  // which corefinement meets as a self-intersection.
  bool touching_parts = false;
};

// One colour per triangle; an uncoloured solid reads as black, the way missing properties read as zero.
std::vector<Rgb> faceColorsOf(const Solid& s);

enum class BooleanOp { Union, Difference, Intersection };

// Both operands non-empty; the result carries the operands' face colours. Nothing when the result would
// not be a manifold mesh (solids that touch along an edge or at a corner only).
std::optional<Solid> exactBoolean(const Solid& a, const Solid& b, BooleanOp op);

// A ring taken in its own order, counted weight times (-1 runs it backwards).
struct WeightedRing {
  const Ring* ring;
  int weight;
};

// Which winding numbers are inside: above 0, other than 0, at least 2.
enum class Fill { Positive, NonZero, AtLeastTwo };

// The region of the points whose winding number (the weights of the rings around them, summed) the rule
// keeps, as normalised rings without collinear points. Computed in exact numbers.
Profile windingRegion(const std::vector<WeightedRing>& rings, Fill fill);

// The exact copy of a boolean's result moved by v, so that a moved result still feeds the next boolean
// without rounding.
std::shared_ptr<const ExactMesh> translatedExact(const std::shared_ptr<const ExactMesh>& exact, Vec3 v);

// The parts' meshes side by side in exact numbers, faces in the order of the parts' triangles; nothing when
// no part has an exact copy (their doubles are then exact).
std::shared_ptr<const ExactMesh> concatenatedExact(const std::vector<Solid>& parts);

// Keeps only the vertices the triangles use, renumbered in order of first use.
void dropUnusedVertices(std::vector<Vec3>& vertices, std::vector<Triangle>& triangles);

// Triangles covering the profile, as indices into its points taken ring after ring.
std::vector<Triangle> triangulate(const Profile& profile);

inline Solid makeSolid(SolidData data) {
  if (data.triangles.empty()) return Solid();
  return Solid(std::make_shared<const SolidData>(std::move(data)));
}

}  // namespace kernel
