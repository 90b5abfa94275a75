/*
 * Builds small JSON documents and compares the solids that come out with bounds and volumes worked
 * out by hand. Most tests pass a list of objects to buildTarget and judge the object whose vid is
 * "target", the one object() gives when no vid is named. Tests that need another vid, the whole
 * document or several builds in a row drive RamuPipeline directly. The expected numbers also pin
 * down the defaults, since many objects leave out dimensions on purpose.
 */
#include <cmath>
#include <set>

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

// The expected part reads lowest corner, highest corner, volume, tolerance. Sources come along in
// the object list, but only the target is measured.
struct BuildCase {
  const char* name;
  std::vector<json> objects;
  Expected expected;
};

TEST(Builder, PrimitivesHaveTheirBoundsAndVolume) {
  // Volume of a solid with straight sloping sides: height / 6 times (bottom + 4 * middle + top).
  // The bottom is 10 by 4 and the top 6.004 by 0.004, so the middle is 8.002 by 2.002. The offset
  // of 5 is thus held to 1.998 a side, which keeps a sliver of top where 4 - 2 * 5 would be
  // negative.
  const double cube_offset_volume = 5.0 / 6 * (40 + 4 * 8.002 * 2.002 + 6.004 * 0.004);
  // Round shapes are measured as the polygons they are: six segments have corners every 60 degrees
  // from the x axis, so y reaches only sin 60. The sphere and torus use the smooth formulas, hence
  // their wide tolerance of 0.01. Both four-sided cones have height 3, so area * 3 / 3 leaves just
  // the area. In the last case the expression gives 6 * 2 = 12 and the unreadable "abc" falls back
  // to 10, so 12 * 4 * 10 = 480.
  const BuildCase cases[] = {
      {"cube without size", {object("cube", json::object())}, {{0, 0, 0}, {10, 10, 10}, 1000, 1e-12}},
      {"cube width", {object("cube", {{"size", {{"width", 30}}}})}, {{0, 0, 0}, {30, 10, 10}, 3000, 1e-12}},
      {"cube x at its default gives way to width", {object("cube", {{"size", {{"x", 10}, {"width", 30}}}})},
       {{0, 0, 0}, {30, 10, 10}, 3000, 1e-12}},
      {"cube from a bare number", {object("cube", {{"size", 25}})}, {{0, 0, 0}, {25, 25, 25}, 15625, 1e-12}},
      {"cube with a drawn-in top", {object("cube", {{"size", {{"x", 10}, {"y", 4}, {"z", 5}, {"offset", 5}}}})},
       {{0, 0, 0}, {10, 4, 5}, cube_offset_volume, 1e-12}},
      {"cylinder without size", {object("cylinder", json::object())},
       {{-5, -5, 0}, {5, 5, 20}, ngonArea(64, 5) * 20, 1e-9}},
      {"cylinder with 6 segments", {object("cylinder", {{"size", {{"diameter", 2}, {"height", 1}, {"segments", 6}}}})},
       {{-1, -std::sin(kPi / 3), 0}, {1, std::sin(kPi / 3), 1}, ngonArea(6, 1), 1e-9}},
      {"cylinder with segments 2 takes the pipeline's count",
       {object("cylinder", {{"size", {{"diameter", 2}, {"height", 1}, {"segments", 2}}}})},
       {{-1, -1, 0}, {1, 1, 1}, ngonArea(64, 1), 1e-9}},
      {"cylinder tapering beyond its diameter is a cone",
       {object("cylinder", {{"size", {{"diameter", 2}, {"height", 3}, {"tapering", 5}, {"segments", 4}}}})},
       {{-1, -1, 0}, {1, 1, 3}, ngonArea(4, 1), 1e-9}},
      {"cone", {object("cone", {{"size", {{"diameter", 4}, {"height", 3}, {"segments", 4}}}})},
       {{-2, -2, 0}, {2, 2, 3}, ngonArea(4, 2), 1e-9}},
      {"sphere without size", {object("sphere", json::object())}, {{-5, -5, -5}, {5, 5, 5}, 4.0 / 3 * kPi * 125, 0.01}},
      {"torus", {object("torus", {{"size", {{"majorDiameter", 20}, {"tubeDiameter", 4}}}})},
       {{-12, -12, -2}, {12, 12, 2}, 2 * kPi * kPi * 10 * 4, 0.01}},
      {"triangle wedge", {object("triangle", {{"size", {{"width", 4}, {"height", 3}, {"depth", 2}}}})},
       {{0, 0, 0}, {4, 2, 3}, 12, 1e-12}},
      {"expression and text dimensions",
       {object("parameter", {{"value", {{"value", 6}}}}, "vidP"),
        object("cube", {{"size", {{"x", "= {{vidP}}*2"}, {"y", "=4"}, {"z", "abc"}}}})},
       {{0, 0, 0}, {12, 4, 10}, 480, 1e-12}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_checks::expectShape(buildTarget(c.objects), c.expected);
  }
}

json cubeAt(const char* vid, double x, double y, double z, double edge = 10) {
  return object("cube", {{"size", {{"x", edge}, {"y", edge}, {"z", edge}}}, {"move", {{"x", x}, {"y", y}, {"z", z}}}},
                vid);
}

TEST(Builder, BooleansAndModifiersHaveTheirBoundsAndVolume) {
  const json a = cubeAt("a", 0, 0, 0), b = cubeAt("b", 5, 5, 5), small = cubeAt("s", 0, 0, 0, 2);
  // The array of 4 over 360 degrees steps by 360 / 3 = 120, so its last copy lies on its first and
  // the volume is 3 * 8 = 24; the corner (12, 2) turned by 120 degrees gives x = -6 - 1.732 =
  // -7.732. The rising array puts copies at z = 0, 5 and 10, so the top is 12. The hexagonal grid
  // without a record has 16 copies: three steps of 10, a shift of 5 and the edge of 2 make 37.
  const BuildCase cases[] = {
      {"union", {a, b, object("union", {{"baseObjects", {"a", "b"}}})}, {{0, 0, 0}, {15, 15, 15}, 1875, 1e-9}},
      {"union of one object twice", {a, object("union", {{"baseObjects", {"a", "a", 5}}})},
       {{0, 0, 0}, {10, 10, 10}, 1000, 1e-9}},
      {"subtract", {a, b, object("subtract", {{"baseObjects", {"a"}}, {"subtractObjects", {"b"}}})},
       {{0, 0, 0}, {10, 10, 10}, 875, 1e-9}},
      {"subtract with no tools returns the base", {a, object("subtract", {{"baseObjects", {"a"}}, {"subtractObjects", {"zz"}}})},
       {{0, 0, 0}, {10, 10, 10}, 1000, 1e-9}},
      {"intersect", {a, b, object("intersect", {{"baseObjects", {"a"}}, {"intersectObjects", {"b"}}})},
       {{5, 5, 5}, {10, 10, 10}, 125, 1e-9}},
      {"intersect without tools returns the base", {a, object("intersect", {{"baseObjects", {"a"}}})},
       {{0, 0, 0}, {10, 10, 10}, 1000, 1e-9}},
      {"stretch by -100 in x mirrors", {b, object("stretch", {{"baseObjects", {"b"}}, {"scale", {{"x", -100}, {"z", 50}}}})},
       {{-15, 5, 2.5}, {-5, 15, 7.5}, 500, 1e-9}},
      {"mirror axis Y", {b, object("mirror", {{"baseObjects", {"b"}}, {"mirror", {{"axis", "Y"}}}})},
       {{5, -15, 5}, {15, -5, 15}, 1000, 1e-9}},
      {"mirror with another axis text mirrors in x", {b, object("mirror", {{"baseObjects", {"b"}}, {"mirror", {{"axis", "w"}}}})},
       {{-15, 5, 5}, {-5, 15, 15}, 1000, 1e-9}},
      {"grid", {small, object("grid", {{"baseObjects", {"s"}}, {"grid", {{"rows", 2}, {"columns", 3}, {"x", 5}, {"width", 1}}}})},
       {{0, 0, 0}, {12, 12, 2}, 48, 1e-9}},
      {"rectangular grid of touching copies", {small, object("rectangularGrid", {{"baseObjects", {"s"}}, {"grid", {{"x", 2}, {"y", 2}}}})},
       {{0, 0, 0}, {6, 6, 2}, 72, 1e-9}},
      {"hexagonal grid without a grid record", {small, object("hexagonalGrid", {{"baseObjects", {"s"}}})},
       {{0, 0, 0}, {37, 32, 2}, 128, 1e-9}},
      {"radial array of 4 over 360 degrees", {small, object("array", {{"baseObjects", {"s"}}, {"grid", {{"count", 4}, {"radius", 10}}}})},
       {{-7.732050807568877, -11.392304845413264, 0}, {12, 10.392304845413264, 2}, 24, 1e-9}},
      {"radial array of one", {small, object("radialArray", {{"baseObjects", {"s"}}, {"grid", {{"count", 1}, {"radius", 10}}}})},
       {{10, 0, 0}, {12, 2, 2}, 8, 1e-9}},
      {"radial array rising", {small, object("radialArray", {{"baseObjects", {"s"}}, {"grid", {{"instanceCount", 3}, {"degree", 0}, {"height", 10}}}})},
       {{0, 0, 0}, {2, 2, 12}, 24, 1e-9}},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_checks::expectShape(buildTarget(c.objects), c.expected);
  }
}

TEST(Builder, SomeModifiersGiveNothing) {
  const json a = cubeAt("a", 0, 0, 0);
  // Four roads to an empty solid: no base to cut, a grid of zero rows, a scale that flattens y,
  // and sources given as bare text instead of a list.
  const std::vector<json> empty_cases[] = {
      {a, object("subtract", {{"baseObjects", json::array()}, {"subtractObjects", {"a"}}})},
      {a, object("grid", {{"baseObjects", {"a"}}, {"grid", {{"rows", 0}}}})},
      {a, object("stretch", {{"baseObjects", {"a"}}, {"scale", {{"y", 0}}}})},
      {a, object("union", {{"baseObjects", "a"}})},
  };
  // The document is printed on failure because these cases have no names.
  for (const auto& objects : empty_cases) EXPECT_TRUE(buildTarget(objects).isEmpty()) << json(objects).dump();
}

// The uneven edges of 10, 20 and 30 show which axis went where. A quarter turn about x sends (x,
// y, z) to (x, -z, y), so y becomes -30 to 0 and z 0 to 20; the move then adds 5 and 7. Moving
// first would have turned the offset along with the box.
TEST(Builder, PlacesSolidsByRotationThenMove) {
  const json box = {{"size", {{"x", 10}, {"y", 20}, {"z", 30}}}};
  json turned = box;
  turned["rotate"] = {{"x", 90}};
  turned["move"] = {{"x", 5}, {"y", 0}, {"z", 7}};
  mesh_checks::expectShape(buildTarget({object("cube", turned)}), {{5, -30, 7}, {15, 0, 27}, 6000, 1e-9});
  json both = box;
  // The order of turns matters: z first gives x from -20 to 0, y from 0 to 10 and z from 0 to 30,
  // and x then gives the expected box. With x first the result would span 0 to 30 in x.
  both["rotate"] = {{"x", 90}, {"z", 90}};
  mesh_checks::expectShape(buildTarget({object("cube", both)}), {{-20, -30, 0}, {0, 0, 10}, 6000, 1e-9});
}

// The union has no x of its own, so the 20 comes from the source's move and the 5 in z from the
// union's.
TEST(Builder, ReferencesSeeTheSourceInItsOwnPlace) {
  const std::vector<json> objects = {cubeAt("a", 20, 0, 0), object("union", {{"baseObjects", {"a"}}, {"move", {{"z", 5}}}})};
  mesh_checks::expectShape(buildTarget(objects), {{20, 0, 5}, {30, 10, 15}, 1000, 1e-9});
}

TEST(Builder, EndsReferenceCycles) {
  // Here a and b name each other, and target names itself as its tool. The reference that closes
  // the loop adds nothing, so a is left with c through b, and target keeps the whole of c.
  const json objects = {object("union", {{"baseObjects", {"b"}}}, "a"),
                        object("union", {{"baseObjects", {"a", "c"}}}, "b"), cubeAt("c", 0, 0, 0),
                        object("subtract", {{"baseObjects", {"c"}}, {"subtractObjects", {"target"}}})};
  pipeline::RamuPipeline p;
  const std::string doc = json{{"objects", objects}}.dump();
  EXPECT_NEAR(p.build(doc, "a").volume(), 1000, 1e-9);
  EXPECT_NEAR(p.build(doc, "target").volume(), 1000, 1e-9);
}

// Only the two cubes count, 1000 each. The sphere's flag is the text "false", which must be read
// as false: centred on the origin, it would otherwise push the bounds below zero. The parameter
// and the machine add no solid.
TEST(Builder, WholeDocumentJoinsVisibleSolids) {
  const json objects = {cubeAt("a", 0, 0, 0), cubeAt("b", 20, 0, 0),
                        object("cube", {{"visible", false}}, "hidden"),
                        object("parameter", {{"value", {{"value", 3}}}}, "p"),
                        object("sphere", {{"visible", "false"}, {"size", 4}}, "text-flag-is-false"),
                        object("fdm", json::object(), "machine")};
  pipeline::RamuPipeline p;
  mesh_checks::expectShape(p.build(json{{"objects", objects}}.dump(), "_all_"), {{0, 0, 0}, {30, 10, 10}, 2000, 1e-9});
}

TEST(Builder, AnInPlaceCopyOfAHoneycombAddsNothingToTheWholeDocument) {
  // Cells that touch at their corners laid on themselves: the copy is built anew from the cached cell, and
  // the union of the two crashed inside the coplanar overlay when their doubles differed.
  const json cell = object(
      "cylinder", {{"visible", false}, {"size", {{"diameter", 10}, {"height", 4}, {"tapering", 2}, {"segments", 6}}}},
      "cell");
  const json honeycomb = object(
      "hexagonalGrid", {{"baseObjects", {"cell"}}, {"grid", {{"rows", 15}, {"columns", 5}, {"x", 10}, {"y", 8.66}}}},
      "comb");
  json copy = honeycomb;
  copy["vid"] = "copy";
  // Each call has its own pipeline, so the doubled document cannot draw on solids built for the
  // single one.
  const auto whole = [](const std::vector<json>& objects) {
    pipeline::RamuPipeline p;
    return p.build(json{{"objects", json(objects)}}.dump(), "_all_");
  };
  const kernel::Solid alone = whole({cell, honeycomb}), doubled = whole({cell, honeycomb, copy});
  // Without this, two empty results would pass the comparison below as equal.
  ASSERT_FALSE(alone.isEmpty());
  EXPECT_NEAR(doubled.volume(), alone.volume(), 1e-9 * alone.volume());
}

TEST(Builder, DocumentsWithoutTheObjectGiveNothing) {
  pipeline::RamuPipeline p;
  EXPECT_TRUE(p.build("not json", "a").isEmpty());
  EXPECT_TRUE(p.build("{}", "a").isEmpty());
  EXPECT_TRUE(p.build(R"({"objects":[{"vid":"a","type":"unknownType"}]})", "a").isEmpty());
  EXPECT_TRUE(p.build(R"({"objects":[{"vid":"","type":"cube"}]})", "").isEmpty());
  // The counterpart to the empty results above: a known type in an equally short document does
  // build, as a cube of 12 triangles.
  EXPECT_TRUE(p.build(R"({"objects":[{"vid":"a","type":"cube"}]})", "_all_").numTri() == 12);
}

// One pipeline builds two documents that use the same vid for different cubes. A solid kept from
// the first build would give 1 again where 2 * 2 * 2 = 8 is due.
TEST(Builder, EachBuildStartsWithAnEmptyCache) {
  pipeline::RamuPipeline p;
  EXPECT_NEAR(p.build(json{{"objects", json::array({cubeAt("target", 0, 0, 0, 1)})}}.dump(), "target").volume(), 1, 1e-12);
  EXPECT_NEAR(p.build(json{{"objects", json::array({cubeAt("target", 0, 0, 0, 2)})}}.dump(), "target").volume(), 8, 1e-12);
}

TEST(Builder, DefaultSegmentCountAppliesWhereObjectsGiveNone) {
  const std::vector<json> sphere = {object("sphere", json::object())};
  // With n segments around, the sphere has n / 2 bands from pole to pole. The two at the poles
  // hold n triangles each and the others 2n, so the total is 2n * (n / 2 - 1), which is 2 * 64 *
  // 31 for 64.
  EXPECT_EQ(buildTarget(sphere, 64).numTri(), 2u * 64 * 31);
  EXPECT_EQ(buildTarget(sphere, 96).numTri(), 2u * 96 * 47);
  // The object's own 6 wins over the 96 passed in: 12 triangles on the sides and 4 on each end
  // make 20.
  EXPECT_EQ(buildTarget({object("cylinder", {{"size", {{"segments", 6}}}})}, 96).numTri(), 4u * 6 - 4);
}

// Gathers the distinct vertex colours. Each vertex takes numProp floats, position first and colour
// in the fourth to sixth, so this needs a mesh built with colours; one with positions only has no
// such floats.
std::set<std::vector<float>> colours(const kernel::Solid& s) {
  const kernel::MeshGL mesh = s.mesh();
  std::set<std::vector<float>> out;
  for (std::size_t i = 0; i + 5 < mesh.vertProperties.size(); i += mesh.numProp) {
    out.insert({mesh.vertProperties[i + 3], mesh.vertProperties[i + 4], mesh.vertProperties[i + 5]});
  }
  return out;
}

// The sphere pokes out of the cube's face at x = 10, so both colours remain on the surface of the
// union. An alpha of 00 on the union leaves them as they are, while ff paints the whole result in
// its own colour. The sources also cover the short form and the form without a hash sign.
TEST(Builder, ColoursFollowTheObjectsWhenAskedFor) {
  json red = cubeAt("r", 0, 0, 0);
  red["color"] = {{"color", "#f00"}};
  json blue = object("sphere", {{"size", 8}, {"move", {{"x", 10}, {"y", 5}, {"z", 5}}}, {"color", {{"color", "0000ffff"}}}}, "b");
  const json union_of = object("union", {{"baseObjects", {"r", "b"}}, {"color", {{"color", "#12345600"}}}});
  using Colours = std::set<std::vector<float>>;
  EXPECT_EQ(colours(buildTarget({red, blue, union_of}, 32, true)), (Colours{{1, 0, 0}, {0, 0, 1}}));
  json own = union_of;
  own["color"] = {{"color", "#3498dbff"}};
  EXPECT_EQ(colours(buildTarget({red, blue, own}, 32, true)), (Colours{{0x34 / 255.0f, 0x98 / 255.0f, 0xdb / 255.0f}}));
  // A colour that cannot be read falls back to green instead of leaving the cube without one.
  EXPECT_EQ(colours(buildTarget({object("cube", {{"color", {{"color", "#zz0000"}}}})}, 32, true)), (Colours{{0, 1, 0}}));
  // Three floats per vertex are positions alone, so colours in the document add nothing to the
  // mesh unless asked for.
  EXPECT_EQ(buildTarget({red, blue, union_of}, 32, false).mesh().numProp, 3u);
}

}  // namespace
