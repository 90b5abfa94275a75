// The oracle's exact volume of a fold over several operands, cut face by face: boxes whose folds have a
// known volume (overlapping, coinciding, touching face to face), and folds that repeat an operand, which
// must give what one exact corefinement of the two gives, down to turns of a millionth of a degree.
#include "boolean_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel.h"

namespace {

using kernel::Affine;
using kernel::Solid;
using kernel::Vec3;
using kernel::boolean::Mesh;
using kernel::boolean::Op;

Mesh meshOf(const Solid& s) { return Mesh{s.vertices(), s.triangles(), {}}; }

Mesh box(Vec3 from, Vec3 size) { return meshOf(Solid::cube(size).translated(from)); }

TEST(BooleanOracle, FoldsOfBoxesHaveTheirVolume) {
  struct Fold {
    std::string name;
    Op op;
    std::vector<Mesh> operands;
    double volume;
  };
  const Mesh a = box({0, 0, 0}, {2, 2, 2}), b = box({1, 0, 0}, {2, 2, 2}), c = box({0, 1, 0}, {2, 2, 2});
  const std::vector<Fold> table = {
      // 3 x 8 less the pairs' common parts (4, 4, 2) plus the common part of all three (2).
      {"three overlapping boxes", Op::Union, {a, b, c}, 16},
      {"their common part", Op::Intersection, {a, b, c}, 2},
      // Less what b and c cover of a: 4 + 4 - 2.
      {"a less the others", Op::Difference, {a, b, c}, 2},
      {"one box three times", Op::Union, {a, a, a}, 8},
      {"three boxes in a row, face to face", Op::Union,
       {box({0, 0, 0}, {1, 2, 2}), box({1, 0, 0}, {1, 2, 2}), box({2, 0, 0}, {1, 2, 2})}, 12},
      // The outer thirds cut away along faces the tools share with the box.
      {"a box less its outer thirds", Op::Difference,
       {box({0, 0, 0}, {3, 3, 3}), box({0, 0, 0}, {1, 3, 3}), box({2, 0, 0}, {1, 3, 3})}, 9},
      {"a box less one inside it, twice", Op::Difference,
       {a, box({0.5, 0.5, 0.5}, {1, 1, 1}), box({0.5, 0.5, 0.5}, {1, 1, 1})}, 7},
      {"a box and one beside it in common", Op::Intersection, {a, a, box({2, 0, 0}, {2, 2, 2})}, 0},
  };
  for (const Fold& f : table) {
    SCOPED_TRACE(f.name);
    EXPECT_NEAR(boolean_oracle::volume(f.operands, f.op), f.volume, 1e-12);
  }
}

TEST(BooleanOracle, AFoldRepeatingAnOperandIsTheCorefinementOfTwo) {
  const Solid frustum = Solid::cylinder(13.9, 3.3, 2.7, 24);
  for (const double degrees : {1e-6, 10.0}) {
    for (const Vec3 at : {Vec3{0, 0, 0}, Vec3{16.5, 0, 0}}) {
      const Mesh a = meshOf(frustum.translated(at));
      const Mesh b = meshOf(frustum.translated(at).transformed(Affine::rotationXYZ(0, 0, degrees)));
      for (const Op op : {Op::Union, Op::Difference, Op::Intersection}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees, at x " + std::to_string(at.x) + ", op " +
                     std::to_string(static_cast<int>(op)));
        const double pair = boolean_oracle::volume(a, b, op);
        ASSERT_FALSE(std::isnan(pair));
        EXPECT_NEAR(boolean_oracle::volume({a, b, b}, op), pair, 1e-12 * boolean_oracle::volume({a}, op));
      }
    }
  }
}

}  // namespace
