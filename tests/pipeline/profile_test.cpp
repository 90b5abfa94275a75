/*
 * Checks plane regions (kernel::Profile) and the solids swept from them against areas and volumes
 * worked out by hand. Tables pair a function that builds a shape with its expected figures, and a
 * loop builds and compares each under a trace of its name. Solids from the tables go through
 * mesh_checks::expectShape, which also requires a closed surface. The other tests cover corners
 * that coincide after rounding, slices, the longest edge after refining, and which imported meshes
 * are taken, turned or refused.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "families/families.h"
#include "kernel.h"
#include "mesh_checks.h"

namespace {

using kernel::Join;
using kernel::Profile;
using kernel::Solid;
using mesh_checks::kPi;
using mesh_checks::ngonArea;

// Corners run counter-clockwise from the lower left one; cases that need the other direction
// reverse the ring themselves.
Profile square(double x0, double y0, double size) {
  return Profile::polygon({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
}

struct RegionCase {
  const char* name;
  std::function<Profile()> make;
  double area;
  // Outlines and holes count alike: a square with one hole has 2.
  std::size_t rings;
};

TEST(Profiles, BooleansOffsetsAndFillsHaveTheirAreaAndRings) {
  const Profile a = square(0, 0, 10), b = square(5, 5, 10);
  // Growing the 10 x 10 square by 1 adds 4 strips of 10 x 1, hence 100 + 40, and the corners add
  // the rest: four quarters of a 64-gon when round, four half squares (2) when bevelled, four unit
  // squares (4) when mitred. A right angle's mitre reaches sqrt(2) = 1.414, over the limit of 1.2,
  // so it is cut off at distance 1 from the corner; each unit square loses a triangle of (sqrt(2)
  // - 1)^2 = 0.172.
  const RegionCase cases[] = {
      {"union of overlapping squares", [&] { return a.unite(b); }, 175, 1},
      {"union of squares sharing an edge is one ring", [&] { return a.unite(square(10, 0, 10)); }, 200, 1},
      {"difference", [&] { return a.difference(b); }, 75, 1},
      {"difference leaving a hole", [&] { return a.difference(square(2, 2, 3)); }, 91, 2},
      {"intersection", [&] { return a.intersection(b); }, 25, 1},
      {"intersection of apart squares", [&] { return a.intersection(square(20, 0, 1)); }, 0, 0},
      {"round growth of a square", [&] { return a.offset(1, Join::Round, 2, 64); }, 100 + 40 + ngonArea(64, 1), 1},
      {"bevelled growth", [&] { return a.offset(1, Join::Bevel, 2, 64); }, 100 + 40 + 2, 1},
      {"mitred growth", [&] { return a.offset(1, Join::Miter, 2, 64); }, 144, 1},
      {"mitred growth beyond the limit is squared", [&] { return a.offset(1, Join::Miter, 1.2, 64); },
       100 + 40 + 4 * (1 - (std::sqrt(2.0) - 1) * (std::sqrt(2.0) - 1)), 1},
      {"shrinking keeps corners sharp", [&] { return a.offset(-1, Join::Round, 2, 64); }, 64, 1},
      {"shrinking an L rounds its inner corner",
       [] { return Profile::polygon({{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}).offset(-0.5, Join::Round, 2, 64); },
       5 + 0.25 - ngonArea(64, 0.5) / 4, 1},
      {"growing a ring shape closes nothing it should not",
       [&] { return a.difference(square(3, 3, 4)).offset(0.5, Join::Round, 2, 64); },
       120 + ngonArea(64, 0.5) - 9, 2},
      {"shrinking a thin strip away leaves nothing",
       [] { return Profile::polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}}).offset(-0.6, Join::Round, 2, 16); }, 0, 0},
      {"nested contours of opposite turn make a hole",
       [&] {
         // The reversed inner ring winds -1 against the outer ring's +1, so the winding inside it
         // is 0 and it stays empty: 100 - 9 = 91.
         kernel::Ring inner = square(2, 2, 3).rings[0];
         std::reverse(inner.begin(), inner.end());
         return Profile::fromContours({a.rings[0], inner});
       },
       91, 2},
      {"nested clockwise contours of the same turn fill (non-zero rule)",
       [&] {
         // Both rings run clockwise, so the winding is -1 between them and -2 inside the inner
         // one. Neither is 0, so all 100 are filled and the inner ring vanishes from the result.
         kernel::Ring outer = a.rings[0], inner = square(2, 2, 3).rings[0];
         std::reverse(outer.begin(), outer.end());
         std::reverse(inner.begin(), inner.end());
         return Profile::fromContours({outer, inner});
       },
       100, 1},
      {"a self-crossing bow tie", [] { return Profile::fromContours({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}); }, 2, 2},
      {"mirroring keeps the area positive", [&] { return b.scaled({-1, 2}); }, 200, 1},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile p = c.make();
    EXPECT_NEAR(p.area(), c.area, 1e-9);
    EXPECT_EQ(p.rings.size(), c.rings);
  }
}

TEST(Profiles, CornersThatRoundOntoOnePointComeOutOnce) {
  // The wedge's side crosses y = 1 at 2^-60 right of the notch's corner (1, 1): both round to (1, 1).
  const Profile notched = Profile::polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1.5}});
  // This side moves 2^-52 to the right over a height of 256, so at y = 1 it is 2^-52 / 256 = 2^-60
  // off, far less than the step of 2^-52 between doubles just above 1.
  const Profile wedge = Profile::polygon({{1, 0}, {10, 0}, {1 + std::ldexp(1.0, -52), 256}});
  const Profile both = notched.unite(wedge);
  ASSERT_EQ(both.rings.size(), 1u);
  const kernel::Ring& ring = both.rings.front();
  // The index wraps round, so the last corner is compared with the first as well. The comparison
  // is exact, since only identical corners make an edge of no length.
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const kernel::Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    EXPECT_FALSE(a.x == b.x && a.y == b.y) << "corner " << i << " at " << a.x << ", " << a.y;
  }
  // Extruded, its caps and walls meet edge for edge, as a boolean's operand must.
  EXPECT_NO_THROW(Solid::extrude(both, 1).unite(Solid::cube({1, 1, 1}).translated({5, 0.5, 0.5})));
}

TEST(Profiles, SliceOfASolidIsItsCrossSection) {
  // The wall's section is 10 x 10 less 4 x 4, so 84 at each height up to the top at 5; the slice
  // at 6 lies above it and must be empty.
  const Solid tube = Solid::extrude(square(0, 0, 10).difference(square(3, 3, 4)), 5);
  const Profile at_middle = tube.slice(2.5);
  EXPECT_NEAR(at_middle.area(), 84, 1e-9);
  EXPECT_EQ(at_middle.rings.size(), 2u);
  EXPECT_TRUE(tube.slice(6).isEmpty());
  EXPECT_NEAR(Solid::sphere(5, 64).slice(0).area(), ngonArea(64, 5), 1e-6);
}

struct SolidCase {
  const char* name;
  std::function<Solid()> make;
  mesh_checks::Expected expected;
};

TEST(Profiles, SweptSolidsHaveTheirBoundsAndVolume) {
  const Profile l_shape = Profile::polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}});
  // The twisted square's corners lie sqrt(2) from the axis and pass over the x and y axes halfway
  // through the quarter turn, which sets its box; flat triangles only approximate its walls, hence
  // the 3 percent. Of the profile across the axis, x from 0 to 2 remains, giving a prism on a
  // 4-gon of area 8, volume 24. The triangle on the axis makes a cone, a third of base times
  // height. The L has area 7, and shifting the top of its loft shears it without changing 7 * 2 =
  // 14.
  const SolidCase cases[] = {
      {"twisted square keeps its volume", [] { return Solid::extrude(square(-1, -1, 2), 10, 20, 90); },
       {{-std::sqrt(2.0), -std::sqrt(2.0), 0}, {std::sqrt(2.0), std::sqrt(2.0), 10}, 40, 0.03}},
      {"revolving a profile across the axis drops its left part",
       [] { return Solid::revolve(Profile::polygon({{-2, 0}, {2, 0}, {2, 3}, {-2, 3}}), 4); },
       {{-2, -2, 0}, {2, 2, 3}, ngonArea(4, 2) * 3, 1e-9}},
      {"revolving a profile touching the axis closes at the axis",
       [] { return Solid::revolve(Profile::polygon({{0, 0}, {1, 0}, {0, 1}}), 16); },
       {{-1, -1, 0}, {1, 1, 1}, ngonArea(16, 1) / 3, 1e-9}},
      {"loft of an L outline with a shifted top",
       [&] { return Solid::loft(l_shape.rings, l_shape.rings, kernel::Affine::translation({1, 0, 2})); },
       {{0, 0, 0}, {5, 4, 2}, 14, 1e-9}},
      {"refined cube keeps its shape", [] { return Solid::cube({2, 1, 1}).refined(0.3); },
       {{0, 0, 0}, {2, 1, 1}, 2, 1e-12}},
  };
  for (const SolidCase& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_checks::expectShape(c.make(), c.expected);
  }
}

TEST(Profiles, RefinedEdgesAreNoLongerThanTheLimit) {
  // Coloured before refining, so the count of face colours at the end shows that each piece of a
  // split triangle has one.
  const Solid s = Solid::cube({2, 1, 1}).withColor({1, 0, 0}).refined(0.3);
  const auto& v = s.vertices();
  for (const kernel::Triangle& t : s.triangles()) {
    for (int k = 0; k < 3; ++k) {
      const kernel::Vec3 a = v[t[k]], b = v[t[(k + 1) % 3]];
      EXPECT_LE(std::hypot(b.x - a.x, b.y - a.y, b.z - a.z), 0.3);
    }
  }
  EXPECT_EQ(s.faceColors().size(), s.numTri());
}

// A refined flat plate is laid out anew inside, so its triangles grow with its area and outline (splitting the
// long triangles of a fine outline's cap made millions of them, more than the bound, at the finest export level).
TEST(Profiles, RefinedExtrusionsHaveShortEdgesAndTrianglesByAreaAndOutline) {
  kernel::Profile ring = kernel::Profile::circle(20, 96);
  ring.rings.push_back(kernel::Profile::circle(12, 96).rings.front());
  // Both circles come out running the same way; reversed, the inner one cancels the outer one's
  // winding and becomes a hole.
  std::reverse(ring.rings.back().begin(), ring.rings.back().end());
  const struct {
    const char* name;
    kernel::Profile profile;
    bool by_area;  // whether its triangles are counted
  } cases[] = {
      {"disc of 10 mm and 24,576 segments", kernel::Profile::circle(5, 24576), true},
      {"disc of 100 mm and 24,576 segments", kernel::Profile::circle(50, 24576), true},
      {"rectangle", kernel::Profile::polygon({{0, 0}, {40, 0}, {40, 30}, {0, 30}}), true},
      {"ring", ring, true},
      {"L outline", kernel::Profile::polygon({{0, 0}, {20, 0}, {20, 4}, {4, 4}, {4, 20}, {0, 20}}), true},
      // The rounded rectangle's slits and the offset's edges lie all but on one another: split into pieces
      // they would cross, so they are split with their triangles.
      {"offset outline of a rounded rectangle minus a circle",
       pipeline::ramuRectangle(20, 3, 2, 192).translated({10, 1.5}).difference(kernel::Profile::circle(4, 192, {10, 5})).offset(1, Join::Round, 2, 192),
       false},
      // Its slits' pieces do not cross: some meet in one point, some corners lie on another piece.
      {"offset outline of a rounded rectangle minus a coarse circle",
       pipeline::ramuRectangle(20, 10, 2, 96).translated({10, 5}).difference(kernel::Profile::circle(4, 24, {10, 5}))
           .offset(1, Join::Round, 2, 96),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Solid s = Solid::extrudeRefined(c.profile, 0.001, 0.5);
    // The box passed in is the solid's own, so this call is about the closed surface and the
    // volume, area times the thickness of 0.001.
    mesh_checks::expectShape(s, {s.bounds().min, s.bounds().max, c.profile.area() * 0.001, 1e-9});
    const auto& v = s.vertices();
    for (const kernel::Triangle& t : s.triangles()) {
      for (int k = 0; k < 3; ++k) {
        const kernel::Vec3 a = v[t[k]], b = v[t[(k + 1) % 3]];
        ASSERT_LE(std::hypot(b.x - a.x, b.y - a.y, b.z - a.z), 0.5);
      }
    }
    // Corners of all rings, holes included. The disc of radius 5 has 24,576 of them and an area of
    // about 78.5, so its bound is 5 * 24,576 + 8 * 314 = 125,392 triangles; for the 40 x 30
    // rectangle it is 20 + 8 * 4,800 = 38,420.
    std::size_t points = 0;
    for (const auto& r : c.profile.rings) points += r.size();
    if (!c.by_area) continue;
    // Walls and caps along the outline, and at most 8 triangles per square of 0.5 mm inside.
    EXPECT_LE(s.numTri(), 5 * points + 8 * static_cast<std::size_t>(c.profile.area() / 0.25));
    // The mesh handed out may have at most 100 triangles fewer than the solid it comes from.
    EXPECT_GE(s.mesh().numTri(), s.numTri() - 100);
  }
}

TEST(Profiles, ImportedMeshesAreChecked) {
  const Solid cube = Solid::cube({1, 1, 1});
  // Each import overwrites this status, so it has to be checked before the next call.
  kernel::MeshStatus status{};
  std::vector<kernel::Triangle> inside_out = cube.triangles();
  // Swapping two corners reverses a triangle. With all of them reversed the surface is still
  // closed but faces inward, and the volume of +1 expected below means that the import turns it
  // outward.
  for (auto& t : inside_out) std::swap(t[1], t[2]);
  const Solid turned = Solid::fromImportedMesh(cube.vertices(), inside_out, status);
  EXPECT_EQ(status, kernel::MeshStatus::NoError);
  EXPECT_NEAR(turned.volume(), 1, 1e-12);

  std::vector<kernel::Triangle> open = cube.triangles();
  // Without one triangle, its three edges have no partner running the other way.
  open.pop_back();
  EXPECT_TRUE(Solid::fromImportedMesh(cube.vertices(), open, status).isEmpty());
  EXPECT_EQ(status, kernel::MeshStatus::NotManifold);

  std::vector<kernel::Triangle> beyond = cube.triangles();
  // An index past the end of the cube's vertices, which has to be refused before it is used to
  // look one up.
  beyond[0][0] = 99;
  EXPECT_TRUE(Solid::fromImportedMesh(cube.vertices(), beyond, status).isEmpty());
  EXPECT_EQ(status, kernel::MeshStatus::VertexOutOfBounds);

  std::vector<kernel::Vec3> nan_corner = cube.vertices();
  // The triangles stay valid, so the one coordinate that is no number is the only reason to refuse
  // this mesh.
  nan_corner[3].y = std::nan("");
  EXPECT_TRUE(Solid::fromImportedMesh(nan_corner, cube.triangles(), status).isEmpty());
  EXPECT_EQ(status, kernel::MeshStatus::NonFiniteVertex);
}

}  // namespace
