/*
 * Exercises the geometry kernel directly, without JSON documents: primitive solids, profiles,
 * transforms, booleans and meshes built from plain arrays. Two tables hold lambdas, so a solid is
 * made inside the loop that names its row, and the result is compared with a formula for the
 * polygon actually built; the sphere is held against the ideal ball. Comparisons without tolerance
 * pin values that have to be exact, because faces meant to coincide would otherwise miss each
 * other by rounding. Triangle counts serve beside volumes, as they show whether a repeated part
 * was merged or an operand left alone.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "kernel/portable_math.h"
#include "mesh_checks.h"

namespace {

using kernel::Affine;
using kernel::Solid;
using mesh_checks::Expected;
using mesh_checks::kPi;
using mesh_checks::ngonArea;

// The second argument is a size, not the far corner: box({5, 5, 5}, {10, 10, 10}) ends at 15.
Solid box(kernel::Vec3 min, kernel::Vec3 size) { return Solid::cube(size).translated(min); }

struct ShapeCase {
  const char* name;
  std::function<Solid()> make;
  Expected expected;
};

TEST(Kernel, ShapesAreClosedWithTheirBoundsAndVolume) {
  // Polygons have a corner on the positive x axis, so the hexagon reaches 1 in x but only 0.866 in
  // y. The cones are 3 high, which cancels the third in their volume and leaves the base area of
  // 8. The sphere's flat faces lie inside the ideal ball, hence its tolerance of 0.01.
  const ShapeCase cases[] = {
      {"cube", [] { return Solid::cube({1, 2, 3}); }, {{0, 0, 0}, {1, 2, 3}, 6, 1e-12}},
      {"centred cube", [] { return Solid::cube({2, 2, 2}, true); }, {{-1, -1, -1}, {1, 1, 1}, 8, 1e-12}},
      {"hexagonal prism", [] { return Solid::cylinder(2, 1, 1, 6); },
       {{-1, -std::sin(kPi / 3), 0}, {1, std::sin(kPi / 3), 2}, ngonArea(6, 1) * 2, 1e-9}},
      {"cone", [] { return Solid::cylinder(3, 2, 0, 4); }, {{-2, -2, 0}, {2, 2, 3}, ngonArea(4, 2), 1e-9}},
      {"upside-down cone", [] { return Solid::cylinder(3, 0, 2, 4); }, {{-2, -2, 0}, {2, 2, 3}, ngonArea(4, 2), 1e-9}},
      {"sphere", [] { return Solid::sphere(5, 64); }, {{-5, -5, -5}, {5, 5, 5}, 4.0 / 3 * kPi * 125, 0.01}},
      {"extruded L outline",
       [] { return Solid::extrude(kernel::Profile::polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), 1); },
       {{0, 0, 0}, {2, 2, 1}, 3, 1e-12}},
      {"extruded square with a hole",
       [] {
         kernel::Profile p = kernel::Profile::polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
         // The hole runs clockwise, against the direction of the outline, and is left open by the
         // extrusion: (16 - 4) * 2 = 24.
         p.rings.push_back({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
         return Solid::extrude(p, 2);
       },
       {{0, 0, 0}, {4, 4, 2}, 24, 1e-12}},
      {"revolved square ring", [] { return Solid::revolve(kernel::Profile::polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}}), 4); },
       {{-2, -2, 0}, {2, 2, 1}, ngonArea(4, 2) - ngonArea(4, 1), 1e-9}},
      {"revolved rectangle from the axis", [] { return Solid::revolve(kernel::Profile::polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}}), 6); },
       {{-2, -2 * std::sin(kPi / 3), 0}, {2, 2 * std::sin(kPi / 3), 1}, ngonArea(6, 2), 1e-9}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_checks::expectShape(c.make(), c.expected);
  }
}

// Flat round caps are strips, not fans: a hub vertex shared by the caps of two stacked solids makes their
// boolean go through every pair of its triangles. Turned discs keep no vertex on the axis.
TEST(Kernel, RoundCapsHaveNoHub) {
  // The disc's profile has two corners on the axis, at heights 0 and 10, where turning it could
  // leave a hub. The expected 192 vertices are two rims of 96 and nothing else.
  const struct {
    const char* name;
    Solid solid;
  } cases[] = {
      {"cylinder", Solid::cylinder(10, 5, 5, 96)},
      {"turned disc", Solid::revolve(kernel::Profile::polygon({{0, 0}, {5, 0}, {5, 10}, {0, 10}}), 96)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> triangles_at(c.solid.vertices().size());
    for (const kernel::Triangle& t : c.solid.triangles()) {
      for (const std::uint32_t i : t) ++triangles_at[i];
    }
    EXPECT_EQ(c.solid.vertices().size(), 192u);
    // A corner is in at most three triangles of its cap's strip and three of the wall, whereas a
    // hub would be in 96. Three is the least that a corner of a closed solid can have, so the
    // lower limit also catches unused vertices.
    EXPECT_LE(*std::max_element(triangles_at.begin(), triangles_at.end()), 6);
    EXPECT_GE(*std::min_element(triangles_at.begin(), triangles_at.end()), 3);
  }
}

TEST(Kernel, DefaultSegmentsFollowTheCircumference) {
  // The count is held between two limits: 0.63 mm around still gets 8 segments, and 628 mm gets no
  // more than 36.
  EXPECT_EQ(kernel::defaultSegments(0.1), 8);
  EXPECT_EQ(kernel::defaultSegments(3), 20);  // 18.85 mm around: 19, rounded up to 20
  EXPECT_EQ(kernel::defaultSegments(100), 36);
  // A segment count of 0 asks for the default, 20 at radius 3. The wall then has 2 * 20 triangles
  // and each cap 18, which makes 76.
  EXPECT_EQ(Solid::cylinder(1, 3, 3, 0).numTri(), 4u * 20 - 4);
}

TEST(Kernel, MirroringKeepsTheSolidOutwardOriented) {
  const Solid s = box({1, 2, 3}, {1, 2, 3});
  // Each of these transforms swaps left and right, so triangles carried over in their old order
  // would face inward and the volume would turn negative.
  for (const Affine& t : {Affine::mirror({1, 0, 0}), Affine::scaling({-1, 1, 1}), Affine::scaling({1, -2, 1})}) {
    const Solid m = s.transformed(t);
    EXPECT_GT(m.volume(), 0);
    EXPECT_TRUE(mesh_checks::isClosed(m));
  }
  EXPECT_NEAR(s.transformed(Affine::mirror({0, 1, 0})).bounds().min.y, -4, 1e-12);
}

TEST(Kernel, RotationTurnsAboutZThenYThenX) {
  // The turn about z puts x in -20..0 and y in 0..10; the turn about x then moves y to z and z to
  // -30..0 in y. Turning about x first would end at 0..30, 0..10 and 0..20, so the bounds settle
  // the order.
  const Solid s = Solid::cube({10, 20, 30}).transformed(Affine::rotationXYZ(90, 0, 90));
  mesh_checks::expectShape(s, {{-20, -30, 0}, {0, 0, 10}, 6000, 1e-9});
}

TEST(Kernel, DirectionsAreExactAtQuarterTurnsAndRepeatAfterAWholeTurn) {
  struct Case {
    double degrees;
    kernel::Vec2 expected;
  };
  for (const Case& c : std::vector<Case>{{0, {1, 0}}, {90, {0, 1}}, {180, {-1, 0}}, {-90, {0, -1}}, {360, {1, 0}},
                                         {720, {1, 0}}, {450, {0, 1}}}) {
    // The cosine of pi / 2 in doubles is about 6e-17 and not 0, so directions taken straight from
    // radians would fail these exact comparisons.
    const kernel::Vec2 d = kernel::directionAt(c.degrees);
    EXPECT_EQ(d.x, c.expected.x) << c.degrees;
    EXPECT_EQ(d.y, c.expected.y) << c.degrees;
  }
  for (const double degrees : {30.0, 72.0, 135.0, -100.0, 263.5}) {
    // A whole turn more must give the same bits. Adding it in radians could not promise that,
    // since 2 pi has no exact double.
    const kernel::Vec2 d = kernel::directionAt(degrees), turned = kernel::directionAt(degrees + 360);
    EXPECT_EQ(d.x, turned.x) << degrees;
    EXPECT_EQ(d.y, turned.y) << degrees;
    EXPECT_NEAR(d.x, std::cos(degrees * kPi / 180), 1e-15);
    EXPECT_NEAR(d.y, std::sin(degrees * kPi / 180), 1e-15);
  }
  EXPECT_EQ(kernel::directionAt(30).x, kernel::directionAt(60).y);
}

// Steps of the last place between two doubles.
double stepsApart(double a, double b) {
  // Equal values leave early, which also settles zeros of unlike sign and equal infinities, whose
  // difference would be NaN. The step is measured at b, where the callers pass the library's
  // value.
  return a == b ? 0 : std::abs(a - b) / std::abs(std::nextafter(b, INFINITY) - b);
}

TEST(Kernel, PortableMathStaysWithinAFewStepsOfTheLibraryAndKeepsItsSpecialValues) {
  namespace portable = kernel::portable;
  double most = 0;
  // x runs from -27.4 to 27.4, more than four turns each way, while y falls from 9.9 to -6.5, so
  // the two change sign at different places.
  for (int i = -20000; i <= 20000; ++i) {
    const double x = i * 1.37e-3, y = 1.7 - i * 4.1e-4;
    most = std::max({most, stepsApart(portable::sin(x), std::sin(x)), stepsApart(portable::cos(x), std::cos(x)),
                     stepsApart(portable::atan2(x, y), std::atan2(x, y)), stepsApart(portable::hypot(x, y), std::hypot(x, y)),
                     stepsApart(portable::hypot(x, y, 0.3 * x), std::hypot(x, y, 0.3 * x))});
  }
  EXPECT_LE(most, 4);
  // The signs and quadrants of atan2, and lengths whose squares a double cannot hold.
  for (const auto& [y, x] : std::vector<std::pair<double, double>>{
           {0, 1}, {0, -1}, {-0.0, -1}, {0, -0.0}, {-0.0, 0}, {1, 0}, {-1, 0}, {1e-300, -1}, {INFINITY, -1}}) {
    EXPECT_EQ(portable::atan2(y, x), std::atan2(y, x)) << y << ", " << x;
    // == takes -0.0 for 0.0, so the sign is compared on its own: atan2(-0.0, 0) has to be -0.0.
    EXPECT_EQ(std::signbit(portable::atan2(y, x)), std::signbit(std::atan2(y, x))) << y << ", " << x;
  }
  EXPECT_EQ(portable::sin(0), 0);
  EXPECT_EQ(portable::cos(0), 1);
  EXPECT_TRUE(std::isnan(portable::sin(INFINITY)));
  // 3e300 squared overflows and 3e-310 squared becomes 0, so a plain root of the summed squares
  // would give infinity and 0. Numbers as small as the second pair have fewer digits, hence the
  // wider 1e-10.
  EXPECT_NEAR(portable::hypot(3e300, 4e300) / 5e300, 1, 1e-15);
  EXPECT_NEAR(portable::hypot(3e-310, 4e-310) / 5e-310, 1, 1e-10);
}

// A round part's quarter points lie on the axes exactly, so faces of other parts placed there meet them
// instead of passing them by a rounding error.
TEST(Kernel, RoundShapesMeetTheAxesExactly) {
  // Counts points with one coordinate exactly 0 and the other exactly the radius, on either side.
  // z plays no part, so the two rims of a cylinder give 8; the turned triangle also gives 8, as
  // two of its three corners lie at radius 5.
  const auto onAxes = [](const std::vector<kernel::Vec3>& points, double radius) {
    int found = 0;
    for (const kernel::Vec3& p : points) {
      found += (p.x == 0 && std::abs(p.y) == radius) || (p.y == 0 && std::abs(p.x) == radius);
    }
    return found;
  };
  const kernel::Profile ring = kernel::Profile::circle(5, 32);
  std::vector<kernel::Vec3> ringPoints;
  for (const kernel::Vec2& p : ring.rings.front()) ringPoints.push_back({p.x, p.y, 0});
  EXPECT_EQ(onAxes(ringPoints, 5), 4);
  EXPECT_EQ(onAxes(Solid::cylinder(10, 5, 5, 32).vertices(), 5), 8);
  EXPECT_EQ(onAxes(Solid::revolve(kernel::Profile::polygon({{2, 0}, {5, 0}, {5, 3}}), 32).vertices(), 5), 8);
  const Solid ball = Solid::sphere(5, 32);
  EXPECT_EQ(onAxes(ball.vertices(), 5), 4) << "the equator";
  // The whole equator must lie at z exactly 0, not just its four quarter points.
  EXPECT_EQ(std::count_if(ball.vertices().begin(), ball.vertices().end(), [](const kernel::Vec3& p) { return p.z == 0; }), 32);
  const kernel::Vec2 turned = kernel::Profile::polygon({{5, 0}, {6, 0}, {6, 1}}).rotated(90).rings.front().front();
  EXPECT_EQ(turned.x, 0);
  EXPECT_EQ(turned.y, 5);
}

TEST(Kernel, CopiesTurnedByAWholeTurnCoincideWithTheFirst) {
  // A radial array over 360 degrees puts its last copy on its first.
  const Solid cell = box({8, -2, 0}, {10, 4, 5});
  std::vector<Solid> copies;
  // i runs up to and including 6, so the seventh copy is turned by 360 degrees. The other cells
  // lie apart from each other, so a difference between ring and without_last can come from that
  // copy alone.
  for (int i = 0; i <= 6; ++i) copies.push_back(cell.transformed(Affine::rotationXYZ(0, 0, i * 60.0)));
  const Solid ring = Solid::unionAll(copies);
  EXPECT_TRUE(mesh_checks::isClosed(ring));
  EXPECT_EQ(Solid::unionAll({copies.front(), copies.back()}).numTri(), 12u);
  const Solid without_last = Solid::unionAll({copies.begin(), copies.end() - 1});
  EXPECT_EQ(ring.numTri(), without_last.numTri());
  EXPECT_NEAR(ring.volume(), without_last.volume(), 1e-9);
}

TEST(Kernel, CopiesTurnedByTinyStepsUniteToOneClosedSolid) {
  // A radial array of eight copies a few billionths of a radian apart: their faces nearly coincide.
  const Solid torus = Solid::revolve(kernel::Profile::circle(1.0753818623238942 / 2, 12, {3.4570545914085233 / 2, 0}), 12);
  const double step = 2.9677583531356643e-09 * 180 / mesh_checks::kPi;  // degrees
  std::vector<Solid> copies;
  // The last copy is turned by seven steps, about 2e-8 radians, which moves the outer rim at
  // radius 2.27 by less than 5e-8. The union may therefore differ from one torus by no more than a
  // tiny part of its volume.
  for (int k = 0; k < 8; ++k) copies.push_back(torus.transformed(Affine::rotationXYZ(0, 0, k * step)));
  const Solid united = Solid::unionAll(copies);
  EXPECT_TRUE(mesh_checks::isClosed(united));
  EXPECT_NEAR(united.volume(), torus.volume(), 1e-6 * torus.volume());
}

// The lambdas of this table capture locals of the test by reference, so a case must not outlive
// the solids it names.
struct BooleanCase {
  const char* name;
  std::function<Solid()> make;
  Expected expected;
};

TEST(Kernel, BooleansOfTouchingAndCoplanarSolidsStayClosed) {
  const Solid unit = Solid::cube({10, 10, 10});
  // Overlapping cubes lose the shared part once, 2000 - 5 * 5 * 5; cubes that just touch, in a
  // face, an edge or a corner, keep the full 2000. The flush cut ends in the cube's top plane and
  // the through hole in both top and bottom, so coplanar faces have to be settled there too.
  const BooleanCase cases[] = {
      {"union of overlapping cubes", [&] { return unit.unite(box({5, 5, 5}, {10, 10, 10})); },
       {{0, 0, 0}, {15, 15, 15}, 2000 - 125, 1e-9}},
      {"union of cubes sharing a face", [&] { return unit.unite(box({10, 0, 0}, {10, 10, 10})); },
       {{0, 0, 0}, {20, 10, 10}, 2000, 1e-9}},
      {"union of cubes sharing part of a face", [&] { return unit.unite(box({10, 5, 5}, {10, 10, 10})); },
       {{0, 0, 0}, {20, 15, 15}, 2000, 1e-9}},
      {"union of cubes sharing only an edge", [&] { return unit.unite(box({10, 10, 0}, {10, 10, 10})); },
       {{0, 0, 0}, {20, 20, 10}, 2000, 1e-9}},
      {"union of cubes sharing only a corner", [&] { return unit.unite(box({10, 10, 10}, {10, 10, 10})); },
       {{0, 0, 0}, {20, 20, 20}, 2000, 1e-9}},
      {"union of a cube with itself", [&] { return unit.unite(unit); }, {{0, 0, 0}, {10, 10, 10}, 1000, 1e-9}},
      // Caps lie on each other triangle on triangle.
      {"union of stacked cylinders", [&] { return Solid::cylinder(10, 5, 5, 96).unite(Solid::cylinder(10, 5, 5, 96).translated({0, 0, 10})); },
       {{-5, -5, 0}, {5, 5, 20}, ngonArea(96, 5) * 20, 1e-9}},
      {"union of stacked turned discs",
       [&] {
         const Solid disc = Solid::revolve(kernel::Profile::polygon({{0, 0}, {5, 0}, {5, 10}, {0, 10}}), 192);
         return disc.unite(disc.translated({0, 0, 10}));
       },
       {{-5, -5, 0}, {5, 5, 20}, ngonArea(192, 5) * 20, 1e-9}},
      {"flush cut from the top", [&] { return unit.difference(box({2, 2, 5}, {6, 6, 5})); },
       {{0, 0, 0}, {10, 10, 10}, 1000 - 180, 1e-9}},
      {"through hole", [&] { return unit.difference(Solid::cylinder(10, 2, 2, 8).translated({5, 5, 0})); },
       {{0, 0, 0}, {10, 10, 10}, 1000 - ngonArea(8, 2) * 10, 1e-9}},
      {"intersection with a coplanar face", [&] { return unit.intersection(box({5, 0, 0}, {10, 10, 10})); },
       {{5, 0, 0}, {10, 10, 10}, 500, 1e-9}},
      {"chained cuts",
       [&] {
         Solid s = unit;
         // The holes stand 2 apart. A 7-gon of radius 1 reaches 1 to the right but 0.9 to the
         // left, so neighbours keep a wall of about 0.1 and their volumes simply add up.
         for (int i = 0; i < 4; ++i) s = s.difference(Solid::cylinder(10, 1, 1, 7).translated({2.0 + 2 * i, 3.3, 0}));
         return s;
       },
       {{0, 0, 0}, {10, 10, 10}, 1000 - 4 * ngonArea(7, 1) * 10, 1e-9}},
  };
  for (const BooleanCase& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_checks::expectShape(c.make(), c.expected);
  }
}

TEST(Kernel, BooleansWithAnEmptyOrDistantOperand) {
  const Solid unit = Solid::cube({1, 1, 1});
  const Solid far = unit.translated({5, 0, 0});
  // Twelve triangles are the plain cube, so an empty operand has left it uncut.
  EXPECT_EQ(unit.unite(Solid()).numTri(), 12u);
  EXPECT_EQ(Solid().unite(unit).numTri(), 12u);
  EXPECT_TRUE(Solid().difference(unit).isEmpty());
  EXPECT_EQ(unit.difference(far).volume(), 1);
  EXPECT_TRUE(unit.intersection(far).isEmpty());
  EXPECT_NEAR(Solid::unionAll({unit, Solid(), far, unit.translated({0.5, 0, 0})}).volume(), 2.5, 1e-12);
  EXPECT_TRUE(Solid::unionAll({}).isEmpty());
  // Copies left in place count once, and parts alike but for their place stay.
  const Solid copies = Solid::unionAll({unit, far, unit, unit.translated({0.5, 0, 0}), far, unit.translated({0.5, 0, 0})});
  EXPECT_NEAR(copies.volume(), 2.5, 1e-12);
  EXPECT_TRUE(mesh_checks::isClosed(copies));
  // The first and the third part are apart but both overlap the last one: all three are one group.
  const Solid chained = Solid::unionAll({unit, unit.translated({1.6, 0, 0}), far, unit.translated({0.8, 0, 0})});
  EXPECT_NEAR(chained.volume(), 2.6 + 1, 1e-9);
  EXPECT_TRUE(mesh_checks::isClosed(chained));

  // Of the four tools just the cube moved by 0.5 overlaps the unit cube, and it takes half of it.
  EXPECT_NEAR(unit.differenceAll({far, Solid(), unit.translated({0.5, 0, 0}), far.translated({0, 3, 0})}).volume(), 0.5,
              1e-12);
  EXPECT_EQ(unit.differenceAll({far, Solid()}).numTri(), 12u);
  EXPECT_TRUE(Solid().differenceAll({unit}).isEmpty());
  // The highest of the lower corners is 0.5 on each axis and the lowest of the upper ones is 1,
  // which leaves a cube of 0.5 * 0.5 * 0.5 = 0.125.
  const Solid common =
      Solid::intersectionAll({unit, unit.translated({0.5, 0.5, 0}), unit, unit.translated({0.25, 0, 0.5})});
  mesh_checks::expectShape(common, {{0.5, 0.5, 0.5}, {1, 1, 1}, 0.125, 1e-9});
  EXPECT_EQ(Solid::intersectionAll({unit, unit}).numTri(), 12u);
  EXPECT_TRUE(Solid::intersectionAll({unit, unit.translated({0.5, 0, 0}), far}).isEmpty());
  EXPECT_TRUE(Solid::intersectionAll({unit, Solid()}).isEmpty());
  EXPECT_TRUE(Solid::intersectionAll({}).isEmpty());
}

// A cell with a hole, as a grid of perforated plates repeats it.
Solid perforatedCell(kernel::Vec3 at) {
  // A radius of 3 leaves 2 of material on each side, so neighbouring cells meet in unbroken 10 by
  // 10 faces and their volumes add up.
  return box(at, {10, 10, 10}).difference(Solid::cylinder(10, 3, 3, 16).translated({at.x + 5, at.y + 5, at.z}));
}

TEST(Kernel, UnionsOfGridsOfPerforatedCellsHaveTheirVolume) {
  // Cells of a row that lie apart are joined side by side first; the next union meets them face on face.
  std::vector<Solid> cells;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) cells.push_back(perforatedCell({column * 10.0, row * 10.0, 0}));
  }
  const double cell_volume = 1000 - ngonArea(16, 3) * 10;
  mesh_checks::expectShape(Solid::unionAll(cells), {{0, 0, 0}, {30, 30, 10}, 9 * cell_volume, 1e-9});
}

TEST(Kernel, ALargeBodyUnitesWithItsManySmallFeatures) {
  // The body holds most of the triangles: it is joined once the studs are; the studs on one face overlap.
  std::vector<Solid> parts;
  // Studs 2 wide and 1.5 apart merge into a strip of 8, not 10. They rise from 9.5 to 11.5, of
  // which 1.5 shows above the body: 8 * 2 * 1.5 = 24.
  for (int i = 0; i < 5; ++i) parts.push_back(box({1.0 + 1.5 * i, 4, 9.5}, {2, 2, 2}));
  // These are 1 wide and 1.5 apart, so they stay separate, and 0.5 of each sticks out of the body:
  // 6 * 0.5 = 3.
  for (int i = 0; i < 6; ++i) parts.push_back(box({-0.5, 1.0 + 1.5 * i, 4}, {2, 1, 1}));
  // The body goes in after the third stud, so the union can't rely on finding it first.
  parts.insert(parts.begin() + 3, Solid::cube({10, 10, 10}).refined(1));
  const double top = 8 * 2 * 1.5, side = 6 * 0.5;
  mesh_checks::expectShape(Solid::unionAll(parts), {{-0.5, 0, 0}, {10, 10, 11.5}, 1000 + top + side, 1e-9});
}

TEST(Kernel, CopiesLeftInPlaceUniteToTheOriginal) {
  // Cells touching at corners only, as a honeycomb's cells do: the union keeps them as touching parts.
  std::vector<Solid> cells;
  // Seen from above the cells touch at corners; in space neighbours share an upright edge 10 long,
  // where four faces meet.
  for (int i = 0; i < 3; ++i) cells.push_back(box({i * 10.0, i * 10.0, 0}, {10, 10, 10}));
  const Solid grid = Solid::unionAll(cells);
  const Solid copy = Solid::unionAll(cells);
  for (const Solid& united : {grid.unite(copy), Solid::unionAll({cells[0], grid, cells[2], copy})}) {
    EXPECT_NEAR(united.volume(), 3000, 1e-9);
    EXPECT_TRUE(mesh_checks::isClosed(united));
  }
}

TEST(Kernel, BooleansWithAnOperandThatIntersectsItselfEndClosed) {
  // Two cubes crossing each other given as one mesh: the boolean neither stalls nor fails; a part inside
  // both adds nothing to it and keeps nothing of its own beside it.
  const Solid a = Solid::cube({10, 10, 10});
  const Solid b = a.translated({5, 5, 5});
  std::vector<kernel::Vec3> vertices = a.vertices();
  std::vector<kernel::Triangle> triangles = a.triangles();
  // Has to be taken before b's corners are added: b's triangles count from 0 and must be moved
  // past the corners of a.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), b.vertices().begin(), b.vertices().end());
  for (kernel::Triangle t : b.triangles()) triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  const Solid crossed = Solid::fromMesh(vertices, triangles);
  // Spans 8 to 10 on each axis, which lies inside both a, from 0 to 10, and b, from 5 to 15.
  const Solid other = box({8, 8, 8}, {2, 2, 2});
  const Solid united = crossed.unite(other);
  EXPECT_TRUE(mesh_checks::isClosed(united));
  EXPECT_NEAR(united.volume(), crossed.volume(), 1e-9);
  EXPECT_TRUE(other.difference(crossed).isEmpty());
}

TEST(Kernel, BooleansCarryTheOperandsColours) {
  const kernel::Rgb red{1, 0, 0}, blue{0, 0, 1};
  const Solid a = Solid::cube({10, 10, 10}).withColor(red);
  const Solid b = Solid::sphere(4, 16).translated({10, 5, 5}).withColor(blue);
  // The sphere crosses the face at x = 10, so cutting it out leaves a blue hollow in a red cube.
  // Moved by 20 it lies apart, and the colours must last through that kind of union too.
  for (const Solid& s : {a.unite(b), a.difference(b), Solid::unionAll({a, b.translated({20, 0, 0})})}) {
    const kernel::MeshGL mesh = s.mesh();
    ASSERT_EQ(mesh.numProp, 6u);
    std::set<std::tuple<float, float, float>> colours;
    for (std::size_t i = 0; i < mesh.vertProperties.size(); i += 6) {
      colours.insert({mesh.vertProperties[i + 3], mesh.vertProperties[i + 4], mesh.vertProperties[i + 5]});
    }
    EXPECT_EQ(colours, (std::set<std::tuple<float, float, float>>{{1, 0, 0}, {0, 0, 1}}));
  }
  // Index 5 is the blue value of the first vertex, as a vertex holds its position and then its
  // colour.
  EXPECT_EQ(a.unite(b).withColor(red).mesh().vertProperties[5], 0.0f);
}

TEST(Kernel, MeshOfAnUncolouredSolidHasThreePropertiesPerVertex) {
  const kernel::MeshGL mesh = Solid::cube({1, 1, 1}).mesh();
  EXPECT_EQ(mesh.numProp, 3u);
  EXPECT_EQ(mesh.vertProperties.size(), 24u);
  EXPECT_EQ(mesh.numTri(), 12u);
}

// An imported mesh is taken where every edge, by vertex index, is run once each way, whatever meets at a
// vertex; it is turned outward when wound inside out.
TEST(Kernel, ImportedMeshesAreTakenWhereEveryEdgeIsRunOnceEachWay) {
  const Solid cube = Solid::cube({1, 1, 1});
  const std::vector<kernel::Vec3> corners = cube.vertices();
  const std::vector<kernel::Triangle> triangles = cube.triangles();
  // A second cube, moved by (1, 1, 1): its corner at the origin is the first one's at (1, 1, 1), one vertex.
  std::vector<kernel::Vec3> two_corners = corners;
  std::vector<kernel::Triangle> two = triangles;
  const auto at = [&](double c) {
    return static_cast<std::uint32_t>(std::find_if(corners.begin(), corners.end(), [&](const kernel::Vec3& p) {
      return p.x == c && p.y == c && p.z == c;
    }) - corners.begin());
  };
  std::vector<std::uint32_t> renumber(corners.size());
  for (std::uint32_t i = 0; i < corners.size(); ++i) {
    if (i == at(0)) {
      renumber[i] = at(1);
      continue;
    }
    // The index is the size before the corner is added, which is the place it will get. With one
    // corner shared, the two cubes have 15 corners and not 16.
    renumber[i] = static_cast<std::uint32_t>(two_corners.size());
    two_corners.push_back({corners[i].x + 1, corners[i].y + 1, corners[i].z + 1});
  }
  for (const kernel::Triangle& t : triangles) two.push_back({renumber[t[0]], renumber[t[1]], renumber[t[2]]});
  const auto without = [&](std::size_t skip) {
    std::vector<kernel::Triangle> out = triangles;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(skip));
    return out;
  };
  const auto with = [&](std::vector<kernel::Triangle> extra) {
    std::vector<kernel::Triangle> out = triangles;
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  };
  const auto flipped = [&](std::vector<kernel::Triangle> out, std::size_t which) {
    // Swapping two corners reverses the direction in which the triangle's edges are run.
    if (which < out.size()) std::swap(out[which][1], out[which][2]);
    return out;
  };
  const kernel::Triangle first = triangles[0];
  struct Case {
    const char* name;
    std::vector<kernel::Vec3> vertices;
    std::vector<kernel::Triangle> triangles;
    kernel::MeshStatus status;
    double volume;
  };
  // A missing triangle leaves three edges run one way only, and a repeated one runs them twice the
  // same way. Adding its reverse balances the directions, but the edges are then run twice each
  // way, which is refused too. A refused mesh gives a volume of 0. The triangle with two corners
  // alike is dropped before it can count, and index 99 lies past the cube's 8 corners.
  const Case cases[] = {
      {"closed", corners, triangles, kernel::MeshStatus::NoError, 1},
      {"inside out", corners, [&] {
         std::vector<kernel::Triangle> out = triangles;
         for (std::size_t i = 0; i < out.size(); ++i) out = flipped(out, i);
         return out;
       }(), kernel::MeshStatus::NoError, 1},
      {"two cubes meeting at a vertex", two_corners, two, kernel::MeshStatus::NoError, 2},
      {"a triangle with two corners alike, left out", corners, with({{first[0], first[0], first[1]}}), kernel::MeshStatus::NoError, 1},
      {"a triangle missing", corners, without(5), kernel::MeshStatus::NotManifold, 0},
      {"a triangle twice", corners, with({first}), kernel::MeshStatus::NotManifold, 0},
      {"every triangle twice", corners, with(triangles), kernel::MeshStatus::NotManifold, 0},
      {"a triangle twice, once each way", corners, with({{first[0], first[2], first[1]}}), kernel::MeshStatus::NotManifold, 0},
      {"a triangle turned the other way", corners, flipped(triangles, 3), kernel::MeshStatus::NotManifold, 0},
      {"a corner past the vertices", corners, with({{0, 1, 99}}), kernel::MeshStatus::VertexOutOfBounds, 0},
  };
  for (const Case& c : cases) {
    kernel::MeshStatus status{};
    const Solid solid = Solid::fromImportedMesh(c.vertices, c.triangles, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_NEAR(solid.volume(), c.volume, 1e-12) << c.name;
  }
}

}  // namespace
