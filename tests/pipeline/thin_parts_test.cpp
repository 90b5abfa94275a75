// The reply leaves out what float32 cannot carry (walls thinner than its spacing, corners it puts on one
// point), staying closed, without triangles of no area and of the volume less at most a layer of that spacing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"

namespace {

using kernel::Affine;
using kernel::Solid;
using kernel::Triangle;
using kernel::Vec3;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

struct Measured {
  std::size_t unmatched = 0;  // directed edges not used once with their reverse used once
  std::size_t low = 0;        // triangles lower than 1e-9 of the box diagonal
  double volume = 0;
  double area = 0;
};

Measured measured(const std::vector<Vec3>& v, const std::vector<Triangle>& triangles) {
  Measured out;
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
  Vec3 lo = v.empty() ? Vec3{} : v.front(), hi = lo;
  for (const Vec3& p : v) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const double limit = 1e-9 * length(sub(hi, lo));
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) ++uses[{t[k], t[(k + 1) % 3]}];
    const Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
    const double twice = length(cross(sub(b, a), sub(c, a)));
    const double longest = std::max({length(sub(b, a)), length(sub(c, b)), length(sub(a, c))});
    if (!(twice / longest >= limit)) ++out.low;
    const Vec3 bc = cross(b, c);
    out.volume += (a.x * bc.x + a.y * bc.y + a.z * bc.z) / 6;
    out.area += twice / 2;
  }
  for (const auto& [edge, count] : uses) {
    const auto back = uses.find({edge.second, edge.first});
    if (count != 1 || back == uses.end() || back->second != 1) ++out.unmatched;
  }
  return out;
}

// The reply as a client reads it: float32 corners.
Measured measuredReply(const Solid& s) {
  const kernel::MeshGL gl = s.mesh();
  std::vector<Vec3> v;
  std::vector<Triangle> t;
  for (std::size_t i = 0; i + 2 < gl.vertProperties.size(); i += gl.numProp) {
    v.push_back({gl.vertProperties[i], gl.vertProperties[i + 1], gl.vertProperties[i + 2]});
  }
  for (std::size_t i = 0; i + 2 < gl.triVerts.size(); i += 3) t.push_back({gl.triVerts[i], gl.triVerts[i + 1], gl.triVerts[i + 2]});
  return measured(v, t);
}

TEST(ThinParts, TheReplyLeavesOutWhatFloat32CannotCarry) {
  struct Row {
    const char* name;
    Solid solid;
  };
  const Solid cylinder = Solid::cylinder(10, 10, 10, 64);
  const Solid cube = Solid::cube({10, 10, 10});
  const Solid cone = Solid::cylinder(10, 5, 0, 5);
  const std::vector<Row> table{
      // A crescent wall 2.5e-7 thick where float32's spacing is 9.5e-7.
      {"cylinder minus its copy moved 2.5e-7", cylinder.difference(cylinder.translated({2.5e-7, 0, 0}))},
      {"cylinder minus its copy moved 2.5e-7 and turned",
       cylinder.difference(cylinder.translated({2.5e-7, 1e-7, 0})).transformed(Affine::rotationXYZ(10, 20, 30))},
      // A wall 2.5e-7 thick at x = 10, beside a cube it does not touch.
      {"cube minus its copy moved back 2.5e-7, beside a cube",
       cube.difference(cube.translated({-2.5e-7, 0, 0})).unite(cube.translated({20, 0, 0}))},
      // Slivers whose corners float32 puts on one point.
      {"cone minus its copy turned 120 degrees about x, turned 45 degrees",
       cone.difference(cone.transformed(Affine::rotationXYZ(120, 0, 0))).transformed(Affine::rotationXYZ(0, 0, 45))},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    const Measured solid = measured(row.solid.vertices(), row.solid.triangles());
    const Measured reply = measuredReply(row.solid);
    EXPECT_EQ(reply.unmatched, 0u);
    EXPECT_EQ(reply.low, 0u);
    // Less at most a layer of float32's spacing at the farthest coordinate (at most 30 here) over the surface.
    EXPECT_NEAR(reply.volume, solid.volume, std::ldexp(30.0, -23) * solid.area);
  }
}

}  // namespace
