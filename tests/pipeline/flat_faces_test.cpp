// Grouping of a mesh's triangles into flat faces.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "kernel/boolean/boolean.h"

namespace {

using kernel::Rgb;
using kernel::Solid;
using kernel::Triangle;
using kernel::Vec3;

std::size_t faceCount(const std::vector<std::uint32_t>& face) {
  return std::set<std::uint32_t>(face.begin(), face.end()).size();
}

// Numbers run 0..n-1 in order of first triangle.
void expectNumberedInOrder(const std::vector<std::uint32_t>& face) {
  std::uint32_t next = 0;
  for (std::uint32_t f : face) {
    ASSERT_LE(f, next);
    if (f == next) ++next;
  }
}

TEST(FlatFaces, CubeHasSixFaces) {
  const Solid cube = Solid::cube({2, 3, 4});
  const auto face = kernel::boolean::flatFaces(cube.vertices(), cube.triangles(), {}, 1e-9);
  ASSERT_EQ(face.size(), cube.triangles().size());
  EXPECT_EQ(faceCount(face), 6u);
  expectNumberedInOrder(face);
}

TEST(FlatFaces, ColoursSplitAFlatFace) {
  const Solid cube = Solid::cube({1, 1, 1});
  std::vector<Rgb> colours(cube.triangles().size(), Rgb{1, 0, 0});
  // One triangle of one side in another colour: that side becomes two faces.
  colours[0] = Rgb{0, 0, 1};
  const auto face = kernel::boolean::flatFaces(cube.vertices(), cube.triangles(), colours, 1e-9);
  EXPECT_EQ(faceCount(face), 7u);
  for (std::size_t t = 1; t < face.size(); ++t) EXPECT_NE(face[t], face[0]);
  expectNumberedInOrder(face);
}

TEST(FlatFaces, CylinderCapsAreOneFaceAndWallSegmentsTheirOwn) {
  constexpr int kSegments = 96;
  const Solid cylinder = Solid::cylinder(10, 5, 5, kSegments);
  const auto& v = cylinder.vertices();
  const auto& tris = cylinder.triangles();
  const auto face = kernel::boolean::flatFaces(v, tris, {}, 1e-6);
  // Two caps and one face per wall segment (its two coplanar triangles).
  EXPECT_EQ(faceCount(face), static_cast<std::size_t>(kSegments + 2));
  std::map<std::uint32_t, std::set<int>> heights;  // which heights each face's corners lie at
  for (std::size_t t = 0; t < tris.size(); ++t) {
    for (std::uint32_t i : tris[t]) heights[face[t]].insert(static_cast<int>(std::lround(v[i].z)));
  }
  int caps = 0;
  for (const auto& [f, zs] : heights) caps += zs.size() == 1;
  EXPECT_EQ(caps, 2);
  expectNumberedInOrder(face);
}

TEST(FlatFaces, ToleranceDecidesWhatIsFlat) {
  const Solid cube = Solid::cube({1, 1, 1});
  std::vector<Vec3> v = cube.vertices();
  // One corner lifted off the top: within a loose tolerance the top stays flat, within a tight one it
  // splits into its two triangles (the sides keep the corner in their planes).
  const auto top = std::max_element(v.begin(), v.end(), [](Vec3 a, Vec3 b) {
    return a.x + a.y + a.z < b.x + b.y + b.z;
  });
  top->z += 1e-7;
  EXPECT_EQ(faceCount(kernel::boolean::flatFaces(v, cube.triangles(), {}, 1e-6)), 6u);
  EXPECT_EQ(faceCount(kernel::boolean::flatFaces(v, cube.triangles(), {}, 1e-9)), 7u);
}

TEST(FlatFaces, OppositeNormalsNeverShareAFace) {
  // Two triangles folded flat onto each other along their shared edge.
  const std::vector<Vec3> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  const std::vector<Triangle> tris{{0, 1, 2}, {1, 0, 3}};
  EXPECT_EQ(faceCount(kernel::boolean::flatFaces(v, tris, {}, 1e-6)), 2u);
}

TEST(FlatFaces, SphereFacesAreFlat) {
  const Solid sphere = Solid::sphere(10, 48);
  const auto& v = sphere.vertices();
  const auto& tris = sphere.triangles();
  const auto face = kernel::boolean::flatFaces(v, tris, {}, 1e-6);
  EXPECT_LT(faceCount(face), tris.size());
  // Every face's corners lie on the plane of its first triangle.
  std::map<std::uint32_t, std::size_t> first;
  for (std::size_t t = 0; t < tris.size(); ++t) first.emplace(face[t], t);
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const Triangle& r = tris[first[face[t]]];
    const Vec3 a = v[r[0]], b = v[r[1]], c = v[r[2]];
    const Vec3 e{b.x - a.x, b.y - a.y, b.z - a.z}, g{c.x - a.x, c.y - a.y, c.z - a.z};
    Vec3 n{e.y * g.z - e.z * g.y, e.z * g.x - e.x * g.z, e.x * g.y - e.y * g.x};
    const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    for (std::uint32_t i : tris[t]) {
      const Vec3 p = v[i];
      EXPECT_LT(std::abs(((p.x - a.x) * n.x + (p.y - a.y) * n.y + (p.z - a.z) * n.z) / l), 1e-6);
    }
  }
}

}  // namespace
