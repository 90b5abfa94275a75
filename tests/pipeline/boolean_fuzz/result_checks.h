#pragma once
// What every boolean's result must be: closed, oriented and manifold by index, without triangles of no area
// (in doubles and after the reply's rounding to float32), not crossing itself, and of the volume
// CGAL's exact corefinement gives for the same operands.
#include <string>
#include <vector>

#include "kernel/boolean/boolean.h"

namespace boolean_fuzz {

using kernel::boolean::Mesh;
using kernel::boolean::Op;

// Failure classes, as the runner prints them.
inline constexpr const char* kOpen = "open-or-non-manifold";
inline constexpr const char* kZeroArea = "zero-area";
inline constexpr const char* kZeroAreaFloat = "zero-area-float32";
// Two triangles crossing deeper than the tolerance (1e-9 of the operands' box diagonal).
inline constexpr const char* kSelfCrossing = "self-crossing";
inline constexpr const char* kVolume = "wrong-volume";
inline constexpr const char* kError = "error";
inline constexpr const char* kSignal = "signal";
inline constexpr const char* kStall = "stall";
// Not a fault of the kernel: corefinement has no manifold result (parts touching along an edge) or an operand
// touches itself, so the volume is not compared.
inline constexpr const char* kNoOracle = "no-oracle";
// Nor this: triangles that touch (a vertex on another triangle, two shells meeting along an edge) or cross
// by less than the tolerance.
inline constexpr const char* kSelfTouching = "self-touching";
// Nor these: the checks of a result (the exact reference) ran past the time limit or died.
inline constexpr const char* kChecksStall = "checks-stall";
inline constexpr const char* kChecksSignal = "checks-signal";

// A fault of the kernel, as against a note (no exact volume, a touch within the tolerance, checks that ran
// too long).
inline bool isFault(const std::string& kind) {
  return kind != kNoOracle && kind != kSelfTouching && kind != kChecksStall && kind != kChecksSignal;
}

struct Finding {
  std::string kind;
  std::string detail;
};

// Directed edges (by vertex index) not used exactly once while their reverse is used exactly once.
std::size_t unmatchedEdges(const Mesh& mesh);

// Triangles whose height (twice the area over the longest side) is under 1e-9 of the mesh's box diagonal.
std::size_t zeroAreaTriangles(const Mesh& mesh);

// Volume of a closed mesh, summed about its box's centre so that work far from the origin keeps its digits.
double volumeOf(const Mesh& mesh);

// The result of the first operand combined with each of the others by op, checked, with `reply` the result as
// the reply sends it (corners in float32); the oracle's volume is the exact fold over the same operand meshes.
// The result's volume may differ from it by what a layer of the tolerance over the operands' surfaces holds,
// the reply's also by a layer of float32's spacing at the farthest coordinate (what float32 cannot carry).
// Findings are empty when the result is sound.
std::vector<Finding> checkResult(const std::vector<Mesh>& operands, Op op, const Mesh& result, const Mesh& reply);

}  // namespace boolean_fuzz
