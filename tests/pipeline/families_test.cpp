/*
 * Builds small JSON documents through the pipeline, one family of object types per test, and
 * compares the solids with bounds and volumes worked out by hand. Helpers assemble the objects, a
 * table pairs them with expectations, and expectAll builds and measures the rows. In the tables
 * the object under test is the one written without a vid or with the vid "target"; the others are
 * its sources. Round parts are expected as regular polygons through ngonArea, so tolerances as
 * small as 1e-9 hold. Some tests drive a pipeline object directly, where attachments, outlines or
 * repeated use matter.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "documents.h"
#include "mesh_checks.h"
#include "pipeline.h"

namespace {

using documents::buildTarget;
using documents::object;
using mesh_checks::Expected;
using mesh_checks::kPi;
using mesh_checks::ngonArea;
using pipeline::json;

// Takes more by value and writes x and y into it, so a corner radius or a move given by the caller
// stays, while an x or y already there is replaced.
json rect(const char* vid, double x, double y, json more = json::object()) {
  more["size"]["x"] = x;
  more["size"]["y"] = y;
  return object("rectangle", more, vid);
}

// The position is the centre, unlike that of rect, which is the lower left corner: circle("c", 6,
// 20, 15) covers 17 to 23 in x.
json circle(const char* vid, double diameter, double x = 0, double y = 0) {
  return object("circle", {{"size", {{"diameter", diameter}}}, {"move", {{"x", x}, {"y", y}}}}, vid);
}

// An L: 30 by 10 along x and 10 by 30 along y.
std::vector<json> lShape(const char* vid) {
  // The arms share a 10 by 10 square, so the union covers 300 + 300 - 100 = 500. The vids "la" and
  // "lb" are taken in a document that holds an L.
  return {rect("la", 30, 10), rect("lb", 10, 30), object("merge2d", {{"union", {"la", "lb"}}}, vid)};
}

std::vector<json> with(std::vector<json> objects, std::vector<json> more) {
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

// The expectation reads as lowest corner, highest corner, volume and tolerance.
struct FamilyCase {
  const char* name;
  std::vector<json> objects;
  Expected expected;
};

void expectAll(const FamilyCase* begin, const FamilyCase* end) {
  for (const FamilyCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    mesh_checks::expectShape(buildTarget(c->objects), c->expected);
  }
}

// A flat object is 0.001 thick and its bottom lies at 0.05 times its rank among the flat objects.
// After a rectangle and a cube the next rectangle lies at 0.1, because the cube isn't counted.
// Text and svg differ: they stand from z 0, or from their move, up to their own height.
TEST(Families, FlatObjectsAreThinPlatesLiftedByDocumentOrder) {
  // Corner radius min(30, 50 / 2 - 0.002): the four rounded corners make one 64-gon.
  const double rounded = 5000 - 4 * 24.998 * 24.998 + ngonArea(64, 24.998);
  const json square_with_hole = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}};
  // In the merge with a hole, 100 - 4 is halved by scaley 50 and doubled by the two copies. The 0
  // in scalex is expected to leave the width at 10, so copies 20 apart end at x = 30, and the
  // mirror puts y between -5 and 0.
  const FamilyCase cases[] = {
      {"rectangle", {rect("target", 20, 10)}, {{0, 0, 0.05}, {20, 10, 0.051}, 0.2, 1e-6}},
      {"rectangle by width and height", {object("rectangle", {{"size", {{"width", 20}, {"height", 10}}}})},
       {{0, 0, 0.05}, {20, 10, 0.051}, 0.2, 1e-6}},
      {"rounded rectangle", {rect("target", 100, 50, {{"size", {{"corners", 30}}}})},
       {{0, 0, 0.05}, {100, 50, 0.051}, rounded * 0.001, 1e-6}},
      {"circle with its own segments", {object("circle", {{"size", {{"diameter", 10}, {"segments", 8}}}})},
       {{-5, -5, 0.05}, {5, 5, 0.051}, ngonArea(8, 5) * 0.001, 1e-6}},
      {"third object above one other flat object", {rect("a", 5, 5), object("cube", json::object(), "c"), rect("target", 5, 5)},
       {{0, 0, 0.1}, {5, 5, 0.101}, 0.025, 1e-6}},
      {"merge with only subtract sources", {rect("a", 5, 5), rect("b", 5, 5, {{"move", {{"x", 5}}}}),
                                            object("merge2d", {{"subtract", {"a", "b"}}})},
       {{0, 0, 0.15}, {10, 5, 0.151}, 0.05, 1e-6}},
      {"merge with a hole, scaled, mirrored and copied",
       {rect("a", 10, 10), rect("h", 2, 2, {{"move", {{"x", 4}, {"y", 4}}}}),
        object("merge2d", {{"union", {"a"}}, {"subtract", {"h"}},
                           {"size", {{"scalex", 0}, {"scaley", 50}, {"mirror", "y"}, {"copies", "grid"}, {"copiesColumns", 2},
                                     {"copiesX", 20}}}})},
       {{0, -5, 0.15}, {30, 0, 0.151}, 2 * (100 - 4) / 2 * 0.001, 1e-6}},
      {"text is mirrored in y and stands up", {object("text", {{"_polygons", square_with_hole}, {"size", {{"z", 2}}}})},
       {{0, -10, 0}, {10, 0, 2}, 128, 1e-9}},
      {"svg keeps its y and is placed like a solid",
       {object("svg", {{"_polygons", square_with_hole}, {"size", {{"z", 2}}}, {"move", {{"z", 1}}}})},
       {{0, 0, 1}, {10, 10, 3}, 128, 1e-9}},
      {"slice of a sphere", {object("sphere", {{"size", 20}}, "s"), object("slice", {{"outershell", "s"}})},
       {{-10, -10, 0.05}, {10, 10, 0.051}, ngonArea(64, 10) * 0.001, 1e-6}},
  };
  expectAll(std::begin(cases), std::end(cases));
  EXPECT_TRUE(buildTarget({object("text", {{"size", {{"z", 2}}}})}).isEmpty());
  // A sphere of size 20 reaches up to z = 10, so a slice at 11 meets nothing and must come out
  // empty.
  EXPECT_TRUE(buildTarget({object("sphere", {{"size", 20}}, "s"), object("slice", {{"outershell", "s"}, {"size", {{"z", 11}}}})}).isEmpty());
}

// Volumes start from 40 * 30 * 3 = 3600. A chamfer c takes 140 * c * c / 2 off the perimeter, less
// 4 * c * c * c / 3 counted twice at the corners: 70 - 4/3 for c = 1. A chamfer of 5 is held to
// the thickness of 3 and takes 630 - 36.
TEST(Families, PlatesCutTheirPocketsChamfersAndHoles) {
  const double hole = ngonArea(64, 3);
  const std::vector<json> base = {rect("r", 40, 30), circle("c", 6, 20, 15), rect("p", 5, 5, {{"move", {{"x", 2}, {"y", 2}}}})};
  const auto plate = [](json size, json cuts = json::array()) {
    return object("plate", {{"outershell", "r"}, {"size", size}, {"innercuts", cuts}});
  };
  const json lathe = object("lathe", {{"outcut", {"ring"}}}, "turned");
  // A cut depth of 0 means all the way through, and a depth beyond the thickness ends there too: 0
  // and 5 both take hole * 3 from a plate of 3.
  const FamilyCase cases[] = {
      {"through hole and pocket", with(base, {plate({{"depth", 3}}, {{{"vid", "c"}, {"depth", 0}}, {{"vid", "p"}, {"depth", 1}}})}),
       {{0, 0, 0}, {40, 30, 3}, 3600 - hole * 3 - 25, 1e-9}},
      {"cut deeper than the plate goes through", with(base, {plate({{"depth", 3}}, {{{"vid", "c"}, {"depth", 5}}})}),
       {{0, 0, 0}, {40, 30, 3}, 3600 - hole * 3, 1e-9}},
      {"outer chamfer", with(base, {plate({{"depth", 3}, {"faseTopOuter", 1}})}),
       {{0, 0, 0}, {40, 30, 3}, 3600 - 70 + 4.0 / 3, 1e-9}},
      {"outer chamfer limited to the thickness", with(base, {plate({{"depth", 3}, {"faseTopOuter", 5}})}),
       {{0, 0, 0}, {40, 30, 3}, 3600 - 630 + 36, 1e-9}},
      {"grown outline", with(base, {plate({{"depth", 1}, {"offset", 1}})}),
       {{-1, -1, 0}, {41, 31, 1}, 1200 + 140 + ngonArea(64, 1), 1e-9}},
      {"on a plate: pocket from below",
       with(base, {object("plate", {{"outershell", "r"}, {"size", {{"depth", 3}}}}, "first"),
                   object("plate", {{"outershell", "first"}, {"innercuts", {{{"vid", "c"}, {"depth", 1}}}}})}),
       {{0, 0, 0}, {40, 30, 3}, 3600 - hole, 1e-9}},
      {"on a lathe part: pocket from the top",
       with(base, {rect("ring", 5, 20, {{"move", {{"x", 5}}}}), lathe, circle("d", 2, 7.5, 0),
                   object("plate", {{"outershell", "turned"}, {"innercuts", {{{"vid", "d"}, {"depth", 4}}}}})}),
       {{-10, -10, 0}, {10, 10, 20}, (ngonArea(128, 10) - ngonArea(128, 5)) * 20 - ngonArea(64, 1) * 4, 1e-9}},
  };
  expectAll(std::begin(cases), std::end(cases));
  // Two plates that name each other as outer shell have no outline to start from; the build has to
  // end with an empty solid instead of going round.
  EXPECT_TRUE(buildTarget(with(base, {object("plate", {{"outershell", "other"}}), object("plate", {{"outershell", "target"}}, "other")}))
                  .isEmpty());
  // A plate on a plate works, as the row with "first" shows, but one more level doesn't: the
  // target rests on "two", which rests on "one", and the result is empty.
  EXPECT_TRUE(buildTarget(with(base, {object("plate", {{"outershell", "r"}}, "one"), object("plate", {{"outershell", "one"}}, "two"),
                                      object("plate", {{"outershell", "two"}})}))
                  .isEmpty());
}

// Through cuts lying apart inside the outline are holes of one bevelled mesh; the solid is the one the
// pockets' boolean cuts from the plate (the outline's bevelled prism minus each cut's bevelled prism).
TEST(Families, ThroughCutsMakeTheSolidTheirBooleanMakes) {
  struct Row {
    const char* name;
    std::vector<json> cuts;
    double outer, inner;
  };
  // The merged ring is itself the cut: taking out the 16 wide disc less the 8 wide one leaves a
  // loose disc of plate in the middle.
  const json island = object("merge2d", {{"union", {"ring_out"}}, {"subtract", {"ring_in"}}}, "ring");
  const Row rows[] = {
      {"four holes and an outer chamfer", {circle("h1", 5, 7, 7), circle("h2", 5, 33, 7), circle("h3", 5, 33, 43), circle("h4", 5, 7, 43)}, 2, 0},
      {"holes with their own chamfer", {circle("h1", 5, 7, 7), circle("h2", 8, 25, 30)}, 1, 0.5},
      {"a ring cut leaving an island", {circle("ring_out", 16, 20, 25), circle("ring_in", 8, 20, 25), island}, 0.5, 0.5},
      {"a hole in the outer chamfer", {circle("h1", 5, 2, 25)}, 2, 0},
      {"overlapping holes", {circle("h1", 10, 15, 25), circle("h2", 10, 22, 25)}, 0, 0.5},
      {"a hole beside the plate", {circle("h1", 5, 60, 25)}, 1, 0},
  };
  // The same count goes to both pipelines and to the prisms, since the volumes agree to 1e-9 only
  // when the circles have the same corners.
  constexpr int kSegments = 96;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    json cuts = json::array();
    for (const json& cut : row.cuts) {
      // The two circles that "ring" is merged from must be in the document but not among the cuts,
      // or the outer one would take the island away.
      if (cut["vid"] != "ring_out" && cut["vid"] != "ring_in") cuts.push_back({{"vid", cut["vid"]}, {"depth", 0}});
    }
    std::vector<json> objects = with({rect("r", 40, 50, {{"size", {{"x", 40}, {"y", 50}, {"corners", 3}}}})}, row.cuts);
    objects.push_back(object("plate", {{"outershell", "r"}, {"innercuts", cuts},
                                       {"size", {{"depth", 3}, {"faseTopOuter", row.outer}, {"faseTopInner", row.inner}}}}));
    const kernel::Solid plate = buildTarget(objects, kSegments);
    ASSERT_FALSE(plate.isEmpty());
    EXPECT_TRUE(mesh_checks::isClosed(plate));
    pipeline::RamuPipeline p;
    p.setDefaultCircularSegments(kSegments);
    const std::string document = json{{"objects", objects}}.dump();
    // Gives each ring of a profile the same delta over a height of 3. The outline gets a negative
    // delta and narrows towards the top; the cuts get a positive one and widen.
    const auto bevelled = [&](const kernel::Profile& profile, double delta) {
      return kernel::Solid::bevelledPrism(profile, std::vector<double>(profile.rings.size(), delta), 3, kSegments);
    };
    std::vector<kernel::Solid> pockets;
    for (const json& cut : cuts) pockets.push_back(bevelled(p.resolve2DCrossSection(document, cut["vid"]), row.inner));
    const kernel::Profile outline = p.resolve2DCrossSection(document, "r");
    const kernel::Solid body = row.outer > 0 ? bevelled(outline, -row.outer) : kernel::Solid::extrude(outline, 3);
    const kernel::Solid expected = body.difference(kernel::Solid::unionAll(pockets));
    EXPECT_NEAR(plate.volume(), expected.volume(), 1e-9 * expected.volume());
    EXPECT_NEAR(plate.bounds().max.z, 3, 1e-12);
    EXPECT_NEAR(plate.bounds().min.x, expected.bounds().min.x, 1e-9);
    EXPECT_NEAR(plate.bounds().max.y, expected.bounds().max.y, 1e-9);
  }
}

TEST(Families, ChamfersOfNonConvexOutlinesStay) {
  const kernel::Solid s = buildTarget(with(lShape("l"), {circle("h", 4, 5, 20),
                                                         object("plate", {{"outershell", "l"},
                                                                          {"size", {{"depth", 3}, {"faseTopOuter", 1}, {"faseTopInner", 0.5}}},
                                                                          {"innercuts", {{{"vid", "h"}}}}})}));
  ASSERT_FALSE(s.isEmpty());
  EXPECT_TRUE(mesh_checks::isClosed(s));
  // The L holds 1500 mm3; its 120 mm of outer edge lose about 60 to the chamfer, the hole about 38.
  EXPECT_GT(s.volume(), 1500 - 60 - 38 - 3);
  // The room of 3 on either side takes in what the rough sum leaves out: the corners and the
  // hole's own chamfer, which is worth about 1.7.
  EXPECT_LT(s.volume(), 1500 - 60 - 38 + 3);
  EXPECT_NEAR(s.bounds().max.z, 3, 1e-9);
}

TEST(Families, SweptProfilesHaveTheirBoundsAndVolume) {
  const std::vector<json> squares = {rect("s", 10, 10), rect("big", 20, 20, {{"move", {{"x", -5}, {"y", -5}}}})};
  // Lathe parts have 128 segments unless they name their own. "inside" lies within "low", so
  // turning the outlines one by one would count it twice. Shifting a loft's top by 10 widens the
  // bounds but keeps the volume at 100 * 5. The square-to-circle volume is just the mean of the
  // end areas times the height, hence its tolerance of 0.02.
  const FamilyCase cases[] = {
      {"lathe tube", {rect("ring", 5, 20, {{"move", {{"x", 5}}}}), object("lathe", {{"outcut", {"ring"}}})},
       {{-10, -10, 0}, {10, 10, 20}, (ngonArea(128, 10) - ngonArea(128, 5)) * 20, 1e-9}},
      {"lathe with an inner cut and its own segments",
       {rect("ring", 10, 20), rect("bore", 3, 20), object("lathe", {{"outcut", {"ring"}}, {"innercuts", {{{"vid", "bore"}}}}, {"size", {{"segments", 8}}}})},
       {{-10, -10, 0}, {10, 10, 20}, (ngonArea(8, 10) - ngonArea(8, 3)) * 20, 1e-9}},
      {"lathe of outlines that touch and overlap turns as one",
       {rect("low", 8, 20), rect("high", 8, 10, {{"move", {{"y", 20}}}}), rect("inside", 4, 10, {{"move", {{"y", 5}}}}),
        object("lathe", {{"outcut", {"low", "high", "inside"}}})},
       {{-8, -8, 0}, {8, 8, 30}, ngonArea(128, 8) * 30, 1e-9}},
      {"loft shifted", with(squares, {object("loft", {{"bottom", {"s"}}, {"top", {"s"}}, {"size", {{"height", 5}, {"x", 10}}}})}),
       {{0, 0, 0}, {20, 10, 5}, 500, 1e-9}},
      {"loft of an L outline", with(lShape("l"), {object("loft", {{"bottom", {"l"}}, {"top", {"l"}}, {"size", {{"height", 2}}}})}),
       {{0, 0, 0}, {30, 30, 2}, 1000, 1e-9}},
      {"loft with a wall", with(squares, {object("loft", {{"bottom", {"big"}}, {"top", {"big"}}, {"size", {{"height", 3}, {"wall", 2}}}})}),
       {{-5, -5, 0}, {15, 15, 3}, (400 - 256) * 3, 1e-9}},
      {"square to a 16-sided circle",
       {rect("sq", 20, 20, {{"move", {{"x", -10}, {"y", -10}}}}), object("circle", {{"size", {{"diameter", 20}, {"segments", 16}}}}, "ci"),
        object("loft", {{"bottom", {"sq"}}, {"top", {"ci"}}, {"size", {{"height", 10}}}})},
       {{-10, -10, 0}, {10, 10, 10}, 10 * (400 + ngonArea(16, 10)) / 2, 0.02}},
      {"straight extrusion without twist", with(squares, {object("extrudetwist", {{"baseObjects", {"s"}}, {"size", {{"height", 30}}}})}),
       {{0, 0, 0}, {10, 10, 30}, 3000, 1e-9}},
  };
  expectAll(std::begin(cases), std::end(cases));
  // Flat triangles between turned layers can't follow the twisted walls exactly, so the volume
  // gets 3 percent of room.
  const kernel::Solid twisted = buildTarget(with(squares, {object("extrudetwist", {{"baseObjects", {"s"}}, {"size", {{"height", 30}, {"twist", 90}}}})}));
  EXPECT_TRUE(mesh_checks::isClosed(twisted));
  EXPECT_NEAR(twisted.volume(), 3000, 3000 * 0.03);
  EXPECT_EQ(twisted.numTri(), 2u * 2 + 20u * 4 * 2);  // 20 layers when slices are not given
}

TEST(Families, MetricThreads) {
  // The named standard wins over the diameter: with M8 and 30 both given, the part reaches x = 4,
  // not 15.
  const kernel::Solid m8 = buildTarget({object("thread", {{"size", {{"standard", "M8"}, {"diameter", 30}, {"height", 20}}}})}, 32);
  ASSERT_FALSE(m8.isEmpty());
  EXPECT_TRUE(mesh_checks::isClosed(m8));
  const kernel::Box3 box = m8.bounds();
  EXPECT_NEAR(box.min.z, 0, 1e-9);
  EXPECT_NEAR(box.max.z, 20, 1e-9);
  EXPECT_NEAR(box.max.x, 4, 1e-6);
  const double r1 = (8 - 1.0825317547305482 * 1.25) / 2;
  // Core plus a tooth of (3/4 + 1/8) / 2 pitch width and R - r1 depth per pitch.
  const double expected = kPi * r1 * r1 * 20 + 2 * kPi * (r1 + 4) / 2 * (4 - r1) * (0.75 + 0.125) / 2 * 20;
  EXPECT_NEAR(m8.volume(), expected, expected * 0.01);
  // A pitch of 2 on a diameter of 2 puts the core radius below zero, at (2 - 2.165) / 2. The
  // expected part is then a plain 32-sided rod without teeth.
  mesh_checks::expectShape(buildTarget({object("thread", {{"size", {{"diameter", 2}, {"screw", 2}, {"height", 5}}}})}, 32),
                           {{-1, -1, 0}, {1, 1, 5}, ngonArea(32, 1) * 5, 1e-9});
}

TEST(Families, ThreadCoreHasTheMinorRadius) {
  // Between the teeth the core shows: a cut meets its corners, at multiples of 360/16 degrees, at r1.
  const int segments = 16;
  const double pitch = 4, r1 = (30 - 1.0825317547305482 * pitch) / 2;
  const kernel::Solid screw =
      buildTarget({object("thread", {{"size", {{"diameter", 30}, {"screw", pitch}, {"height", 20}}}})}, segments);
  std::vector<double> coreRadii;
  for (const kernel::Ring& ring : screw.slice(10).rings) {
    for (const kernel::Vec2& p : ring) {
      const double turns = std::atan2(p.y, p.x) / (2 * kPi) * segments;
      const double radius = std::hypot(p.x, p.y);
      // turns is the angle in steps of 22.5 degrees, so a core corner gives a whole number. The
      // limit of r1 + 0.04 then drops points on the teeth, which lie further out.
      if (std::abs(turns - std::round(turns)) < 1e-9 && radius < r1 + 0.01 * pitch) coreRadii.push_back(radius);
    }
  }
  // Without this check, a filter that matched nothing would let the loop below pass.
  ASSERT_FALSE(coreRadii.empty());
  for (const double radius : coreRadii) EXPECT_NEAR(radius, r1, 1e-9);
}

TEST(Families, ThreadedHoleGoesThroughThePlate) {
  const kernel::Solid s = buildTarget({rect("r", 20, 20), object("thread", {{"size", {{"standard", "M5"}}}, {"move", {{"x", 10}, {"y", 10}}}}, "t"),
                                       object("plate", {{"outershell", "r"}, {"size", {{"depth", 5}}}, {"innercuts", {{{"vid", "t"}}}}})},
                                      16);
  ASSERT_FALSE(s.isEmpty());
  EXPECT_TRUE(mesh_checks::isClosed(s));
  const double r1 = (5 - 1.0825317547305482 * 0.8) / 2;
  // The hole takes at least the core of radius r1, about 2.067; the 0.95 allows for the 16-gon,
  // which covers about 97 percent of its circle. The other limit is a full bore of radius 2.5.
  EXPECT_LT(s.volume(), 2000 - kPi * r1 * r1 * 5 * 0.95);
  EXPECT_GT(s.volume(), 2000 - kPi * 2.5 * 2.5 * 5);
  EXPECT_TRUE(s.slice(2.5).rings.size() == 2);
}

TEST(Families, IncludedPartsBuildTheirOwnObjectsWithPartValues) {
  // The two part values land in w and h: 12, and 2 * 6 from the outer document's p. d gets none
  // and keeps its 5, so the cube holds 12 * 12 * 5 = 720.
  const json part = {{"objects",
                      {object("parameter", {{"value", {{"value", 3}}}, {"info", {{"isimportant", 1}}}}, "w"),
                       object("parameter", {{"value", {{"value", 4}}}, {"info", {{"isimportant", 2}}}}, "h"),
                       object("parameter", {{"value", {{"value", 5}}}, {"info", {{"isimportant", 0.5}}}}, "d"),
                       object("cube", {{"size", {{"x", "={{w}}"}, {"y", "={{h}}"}, {"z", "={{d}}"}}}}, "a")}}};
  // The outer document has an "a" too, a sphere. The cube "a" of the part must be the one built,
  // so the vids of the two documents have to stay apart.
  const std::vector<json> objects = {
      object("parameter", {{"value", {{"value", 6}}}}, "p"), object("sphere", json::object(), "a"),
      {{"vid", "target"}, {"type", "includepart"}, {"attachmentVid", "att"}, {"partvalues", {12, "2*{{p}}"}}}};
  pipeline::RamuPipeline p;
  const json document = {{"objects", objects}, {"attachments", {{{"vid", "att"}, {"filetype", "ramu"}, {"content", part}}}}};
  mesh_checks::expectShape(p.build(document.dump(), "target"), {{0, 0, 0}, {12, 12, 5}, 720, 1e-9});
}

TEST(Families, ReliefsFollowTheGreyValues) {
  const auto tile = [](json grid, int w, int h, json size) {
    return object("bumpmesh", {{"_heightmap", grid}, {"_heightmapWidth", w}, {"_heightmapHeight", h}, {"size", size}});
  };
  // Grey 0 gives the base diameter of 40 and 255 the full 50; one value all round makes a plain
  // prism whose volume is easy to compute.
  const auto cylinder = [](int value) {
    return object("bumpmeshCylinder", {{"_heightmap", std::vector<int>(32 * 4, value)}, {"_heightmapWidth", 32}, {"_heightmapHeight", 4},
                                       {"size", {{"diameter", 50}, {"height", 80}, {"base", 40}, {"segments", 2}}}});
  };
  // A tile's height is base + grey / 255 * z: the first rises from 1 to 6 and averages 3.5, the
  // second from 1 to 3 and averages 2. The 256 + 255 has to count as 255, or that tile would be
  // taller than 3.
  const FamilyCase cases[] = {
      {"tile rising to the right", {tile({0, 255, 0, 255}, 2, 2, {{"x", 100}, {"y", 100}, {"base", 1}, {"z", 5}})},
       {{0, 0, 0}, {100, 100, 6}, 100 * 100 * 3.5, 1e-9}},
      {"top row of the image at the far side", {tile({256 + 255, 255, 0, 0}, 2, 2, {{"x", 10}, {"y", 10}, {"base", 1}, {"z", 2}})},
       {{0, 0, 0}, {10, 10, 3}, 100 * 2, 1e-9}},
      {"white cylinder is the full one", {cylinder(255)}, {{-25, -25, 0}, {25, 25, 80}, ngonArea(64, 25) * 80, 1e-9}},
      {"black cylinder is the core", {cylinder(0)}, {{-20, -20, 0}, {20, 20, 80}, ngonArea(64, 20) * 80, 1e-9}},
  };
  expectAll(std::begin(cases), std::end(cases));
  // Three values can't fill a 2 by 2 grid, so the relief comes out empty.
  EXPECT_TRUE(buildTarget({tile({0, 255, 0}, 2, 2, json::object())}).isEmpty());
  EXPECT_TRUE(buildTarget({object("bumpmesh", json::object())}).isEmpty());
}

TEST(Families, CrossSectionsNeverShowAnEarlierDocument) {
  pipeline::RamuPipeline p;
  // Both documents use the vids "ball" and "cut" and differ in size alone, so a result kept by vid
  // from the first call would show up as radius 5 where 10 is expected.
  const auto document = [](double diameter) {
    return json{{"objects", {object("sphere", {{"size", diameter}}, "ball"), object("slice", {{"outershell", "ball"}}, "cut")}}}.dump();
  };
  EXPECT_NEAR(p.build(document(10), "cut").volume(), ngonArea(64, 5) * 0.001, 1e-9);
  EXPECT_NEAR(p.resolve2DCrossSection(document(20), "cut").area(), ngonArea(64, 10), 1e-9);
  // A sphere has no outline of its own, so asking for one gives an empty profile, as does text
  // that isn't JSON.
  EXPECT_TRUE(p.resolve2DCrossSection(document(20), "ball").isEmpty());
  EXPECT_TRUE(p.resolve2DCrossSection("not json", "cut").isEmpty());
}

}  // namespace
