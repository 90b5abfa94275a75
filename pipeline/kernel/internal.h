#pragma once
// Shared by the kernel's own .cpp files only.

#include <memory>
#include <stdexcept>
#include <vector>

#include "kernel.h"
#include "kernel/boolean/boolean.h"

namespace kernel {

struct SolidData {
  std::vector<Vec3> vertices;
  std::vector<Triangle> triangles;
  std::vector<Rgb> face_colors;  // one per triangle, or none
  // The flat face of each triangle, as a boolean's result keeps them; none when not known yet.
  std::vector<std::uint32_t> faces;
};

// One colour per triangle; an uncoloured solid reads as black, the way missing properties read as zero.
std::vector<Rgb> faceColorsOf(const Solid& s);

// Both operands non-empty; the result carries the operands' face colours.
Solid meshBoolean(const Solid& a, const Solid& b, boolean::Op op);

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

// Keeps only the vertices the triangles use, renumbered in order of first use.
void dropUnusedVertices(std::vector<Vec3>& vertices, std::vector<Triangle>& triangles);

// Rings that cross one another (where rounding moved a point across an edge): they bound no triangulation of
// their points alone.
struct CrossingRings : std::runtime_error {
  CrossingRings() : std::runtime_error("the rings of a profile cross one another") {}
};

// Triangles covering the profile, as indices into its points taken ring after ring and then the inner points
// (those outside the profile are left without a triangle). Throws CrossingRings.
std::vector<Triangle> triangulate(const Profile& profile, const std::vector<Vec2>& inner = {});

inline Solid makeSolid(SolidData data) {
  if (data.triangles.empty()) return Solid();
  return Solid(std::make_shared<const SolidData>(std::move(data)));
}

}  // namespace kernel
