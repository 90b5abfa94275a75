// How deep a result passes through itself, near the points where it was changed.
#include "kernel/boolean/self_crossing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kernel::Triangle;
using kernel::Vec3;
using kernel::boolean::crossesItself;
using kernel::boolean::Mesh;

struct Case {
  std::string name;
  std::vector<Vec3> vertices;
  std::vector<Triangle> triangles;
  double depth;  // how deep they cross (0 for not at all)
};

TEST(CrossesItself, OnlyDeeperThanTheTolerance) {
  // The first triangle lies in z = 0; the second stands in y = 0.5, 0.3 above it and 1 below. Their common
  // segment, 0.3 / 1.3 long, is the least of the three depths.
  const std::vector<Vec3> flat = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const auto with = [&](std::vector<Vec3> added) {
    std::vector<Vec3> all = flat;
    all.insert(all.end(), added.begin(), added.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"standing through its middle",
       with({{0.2, 0.5, -1}, {1.2, 0.5, -1}, {0.7, 0.5, 0.3}}),
       {{0, 1, 2}, {3, 4, 5}},
       0.3 / 1.3},
      {"apart, above", with({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}), {{0, 1, 2}, {3, 4, 5}}, 0},
      // Standing in x = y from the shared corner: 0.25 above it is the least depth.
      {"from a shared corner into it", with({{0.5, 0.5, 0.25}, {0.5, 0.5, -1}}), {{0, 1, 2}, {0, 3, 4}}, 0.25},
      {"folded onto it along a shared edge", with({{1, 1, 0}}), {{0, 1, 2}, {1, 0, 3}}, 0},
      // Two slivers 20 long and under 1.2e-7 wide, crossing by 3.18e-8 (CGAL's exact measure): their normals in
      // doubles are tilted by rounding enough to halve it.
      {"slivers crossing",
       {{-1.2940951046024456, 4.8296291314453415, 1.2091015799925856e-07},
        {4.8678845843141971e-08, 4.4870999961996487, 20},
        {0, 4.4871000026083401, 20},
        {0, 5, 0},
        {-1.1613469379546089, 4.3342057776611416, 20},
        {-1.1613468178469817, 4.3342057806562275, 20}},
       {{0, 1, 2}, {3, 4, 5}},
       3.1810424426017346e-08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh{c.vertices, c.triangles, {}};
    if (c.depth == 0) {
      EXPECT_FALSE(crossesItself(mesh, c.vertices, 0));
      continue;
    }
    EXPECT_TRUE(crossesItself(mesh, c.vertices, 0.95 * c.depth));
    EXPECT_FALSE(crossesItself(mesh, c.vertices, 1.05 * c.depth));
  }
}

TEST(CrossesItself, OnlyAtTrianglesWithACornerWhereItChanged) {
  const Mesh mesh{
      {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.2, 0.5, -1}, {1.2, 0.5, -1}, {0.7, 0.5, 0.3}}, {{0, 1, 2}, {3, 4, 5}}, {}};
  EXPECT_TRUE(crossesItself(mesh, {{0.7, 0.5, 0.3}}, 0.1));
  EXPECT_TRUE(crossesItself(mesh, {{2, 0, 0}}, 0.1));
  EXPECT_FALSE(crossesItself(mesh, {{0.7, 0.5, 0.31}}, 0.1));
  EXPECT_FALSE(crossesItself(mesh, {}, 0.1));
}

// A flat face of many triangles is looked up as a whole; a triangle reaching through its plane still meets the
// wedge it crosses, one only touching the face from above meets none. The face's corners lie off its plane by
// up to 1e-7.
TEST(CrossesItself, ThroughAWideFaceOfLongWedges) {
  std::vector<Vec3> vertices{{0, 0, 0}};
  std::vector<Triangle> triangles;
  const int wedges = 200;
  for (int i = 0; i <= wedges; ++i) {
    const double a = 1.5 * i / wedges;
    vertices.push_back({20 * std::cos(a), 20 * std::sin(a), i % 2 ? 1e-7 : -1e-7});
  }
  for (std::uint32_t i = 1; i <= wedges; ++i) triangles.push_back({0, i, i + 1});
  std::vector<std::uint32_t> face(triangles.size(), 7);
  const auto standing = [&](double low, double high) {
    Mesh mesh{vertices, triangles, face};
    const auto at = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {{9, 9, low}, {10, 9.2, low}, {9.5, 9.1, high}});
    mesh.triangles.push_back({at, at + 1, at + 2});
    mesh.face.push_back(8);
    return mesh;
  };
  const struct {
    std::string name;
    double low, high, depth;
    bool crosses;
  } rows[] = {
      {"standing through it", -1, 0.3, 0.01, true},
      {"reaching through it by 1e-3", -1e-3, 1, 5e-4, true},
      {"reaching through it by less than the depth", -1e-4, 1, 5e-4, false},
      {"standing on it", 1e-6, 1, 1e-9, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Mesh mesh = standing(row.low, row.high);
    EXPECT_EQ(crossesItself(mesh, mesh.vertices, row.depth), row.crosses);
  }
}

}  // namespace
