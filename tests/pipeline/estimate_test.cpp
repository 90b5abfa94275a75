/*
 * Checks the triangle and piece counts that pipeline::Estimate reckons from a document against
 * real builds, against sums worked out by hand and against the bounds a build must respect. Small
 * JSON documents are put together here, dumped to text and parsed again for the estimate; where a
 * build is compared, the pipeline gets the same text and segment count. The first test ties the
 * estimate of single objects to built triangles. The later sums take their unit costs from the
 * estimate itself, so they rest on that first test. The last tests look at the exact messages of
 * builds and 3MF exports that go past a bound.
 */
#include "estimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64.h"
#include "documents.h"
#include "model_xml.h"
#include "pipeline.h"

namespace {

using documents::object;
using pipeline::json;

// The braces hold one pair whose first element is a string, so nlohmann's json reads them as an
// object with the key "objects", not as an array.
json withObjects(const std::vector<json>& objects) { return {{"objects", objects}}; }

// The estimate of vid in the document and the triangles its build makes, at the same segment count.
struct Reckoned {
  // Both counts are doubles so that a row's ratio can be applied to them without integer rounding.
  double estimate;
  double built;
};

// Estimate and pipeline must be given the same segment count: round shapes get their triangles
// from it, and a difference would show up as a wrong ratio.
Reckoned reckon(const json& document, int segments, const std::string& vid = "target") {
  const std::string text = document.dump();
  pipeline::Estimate estimate(segments);
  const json resolved = *pipeline::parseDocument(text);
  pipeline::RamuPipeline p;
  p.setDefaultCircularSegments(segments);
  return {estimate.solid(resolved, vid).triangles, static_cast<double>(p.build(text, vid).numTri())};
}

// Estimates without building, so it also suits documents whose result would be slow to make or
// empty.
pipeline::Cost costOf(const json& document, const std::string& vid = "target", int segments = 32) {
  pipeline::Estimate estimate(segments);
  const json resolved = *pipeline::parseDocument(document.dump());
  return estimate.solid(resolved, vid);
}

// A closed binary STL box of 12 triangles, x from 0 to length.
std::string boxStl(float length) {
  // Binary STL starts with an 80-byte header, left zero here. With the 4-byte count and 12
  // triangles of 50 bytes each, the whole comes to 684 bytes.
  std::vector<std::uint8_t> bytes(80, 0);
  // Writes the lowest byte first, as STL wants it, whatever the byte order of the machine.
  const auto put = [&](std::uint32_t word) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
  };
  // Copies the float's bits into an integer; reading them through a cast pointer would break the
  // aliasing rules.
  const auto putFloat = [&](float v) {
    std::uint32_t word;
    std::memcpy(&word, &v, 4);
    put(word);
  };
  const kernel::Solid box = kernel::Solid::cube({1, 1, 1});
  // The count has to come before the first triangle, since a reader takes from it how many records
  // follow.
  put(static_cast<std::uint32_t>(box.numTri()));
  for (const kernel::Triangle& t : box.triangles()) {
    // The record's normal comes before its corners and is left as three zeros.
    for (int k = 0; k < 3; ++k) putFloat(0);
    for (const std::uint32_t corner : t) {
      const kernel::Vec3 p = box.vertices()[corner];
      // Only x is scaled, so the unit cube becomes a box of length x 1 x 1 with the same 12
      // triangles.
      putFloat(static_cast<float>(p.x) * length);
      putFloat(static_cast<float>(p.y));
      putFloat(static_cast<float>(p.z));
    }
    // Two zero bytes for the attribute field end the record: 12 floats are 48 bytes, and these
    // make it 50. Without them each later triangle would be read out of step.
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return pipeline::base64Encode(bytes.data(), bytes.size());
}

// Counterclockwise when from is less than to, with the first corner not repeated at the end. The
// inner pairs begin with numbers, so json keeps them as arrays of points.
json squareRing(double from, double to) { return {{from, from}, {to, from}, {to, to}, {from, to}}; }

// Each row's estimate must lie between at_least and at_most times the built count. A row of 1, 1
// asks for the exact number; a higher upper limit lets the estimate run over, but no row lets it
// fall below what is built.
TEST(Estimate, EveryTypeIsReckonedAsItIsBuilt) {
  struct Row {
    const char* name;
    json document;
    int segments;
    double at_least, at_most;  // the estimate over the built triangles
  };
  // The profiles are hidden, so they serve as sources for the lathe, extrusion and loft rows
  // without being visible objects themselves.
  const json rectangle = object("rectangle", {{"size", {{"x", 6}, {"y", 2}}}, {"visible", false}}, "r");
  const json circle = object("circle", {{"size", {{"diameter", 4}}}, {"move", {{"x", 5}}}, {"visible", false}}, "c");
  json hole = squareRing(3, 6);
  // Turns the inner square clockwise, against the outer ring, so that it bounds a hole.
  std::reverse(hole.begin(), hole.end());
  const json polygons = json::array({squareRing(0, 10), hole});
  // Six values, to match the width of 3 and height of 2 given in both relief rows.
  const json grey = json::array({0, 255, 0, 255, 128, 64});
  const json stl_box = {{"vid", "a"}, {"filetype", "model/stl"}, {"content", boxStl(1)}};
  // The hidden cube is there to be left out: counting it would push the estimate above the built
  // sphere and fail the row's upper limit of 1.
  const json part = withObjects({object("sphere", {}, "s"), object("cube", {{"visible", false}}, "hidden")});
  const Row rows[] = {
      {"cube", withObjects({object("cube", {})}), 32, 1, 1},
      {"cylinder", withObjects({object("cylinder", {{"size", {{"segments", 24}}}})}), 32, 1, 1},
      {"cylinder tapered to a point", withObjects({object("cylinder", {{"size", {{"tapering", 12}}}})}), 32, 1, 1},
      {"cylinder by the kernel's rule", withObjects({object("cylinder", {})}), 2, 1, 1},
      {"cone", withObjects({object("cone", {})}), 40, 1, 1},
      {"sphere", withObjects({object("sphere", {})}), 33, 1, 1},
      {"torus", withObjects({object("torus", {})}), 24, 1, 1},
      {"wedge", withObjects({object("triangle", {})}), 32, 1, 1},
      {"rectangle, a plate of its own", withObjects({object("rectangle", {{"size", {{"x", 6}, {"y", 2}}}})}), 16, 1, 1},
      {"circle, a plate of its own", withObjects({object("circle", {{"size", {{"diameter", 4}}}})}), 16, 1, 1},
      {"refined rectangle", withObjects({object("rectangle", {{"size", {{"x", 30}, {"y", 20}}}})}), 64, 1, 1.1},
      {"refined circle", withObjects({object("circle", {{"size", {{"diameter", 30}}}})}), 64, 1, 1.5},
      {"svg with a hole", withObjects({object("svg", {{"_polygons", polygons}, {"size", {{"z", 2}}}})}), 32, 1, 1},
      {"lathe", withObjects({rectangle, circle, object("lathe", {{"outcut", {"c"}}})}), 24, 1, 1},
      {"twisted extrusion", withObjects({circle, object("extrudetwist", {{"baseObjects", {"c"}}, {"size", {{"twist", 90}}}})}),
       24, 1, 1},
      {"straight extrusion", withObjects({circle, object("extrudetwist", {{"baseObjects", {"c"}}})}), 24, 1, 1},
      {"loft", withObjects({rectangle, circle, object("loft", {{"bottom", {"c"}}, {"top", {"r"}}})}), 24, 1, 1},
      // The helical sheet with its run-outs, which the rod is cut from.
      {"thread", withObjects({object("thread", {{"size", {{"standard", "M6"}, {"height", 10}}}})}), 32, 1, 1.5},
      {"relief", withObjects({object("bumpmesh", {{"_heightmap", grey}, {"_heightmapWidth", 3}, {"_heightmapHeight", 2},
                                                  {"size", {{"x", 30}, {"y", 10}}}})}),
       32, 1, 1},
      {"cylinder relief", withObjects({object("bumpmeshCylinder", {{"_heightmap", grey}, {"_heightmapWidth", 3},
                                                                   {"_heightmapHeight", 2}})}),
       32, 1, 1},
      {"imported mesh", {{"attachments", {stl_box}}, {"objects", {object("polygons", {{"attachmentVids", {"a"}}})}}}, 32, 1, 1},
      {"included part: its visible objects",
       {{"attachments", {{{"vid", "p"}, {"filetype", "ramu"}, {"content", part}}}},
        {"objects", {object("includepart", {{"attachmentVid", "p"}})}}},
       32, 1, 1},
      {"a grid's copies", withObjects({object("cube", {}, "k"), object("grid", {{"baseObjects", {"k"}}, {"grid", {{"x", 20}, {"y", 20}}}})}),
       32, 1, 1},
      {"a union of parts apart", withObjects({object("cube", {}, "k"), object("sphere", {{"move", {{"x", 40}}}}, "s"),
                                              object("union", {{"baseObjects", {"k", "s"}}})}),
       32, 1, 1},
      {"a plate with a hole",
       withObjects({object("rectangle", {{"size", {{"x", 20}, {"y", 20}}}, {"visible", false}}, "p"),
                    object("circle", {{"size", {{"diameter", 4}}}, {"move", {{"x", 10}, {"y", 10}}}, {"visible", false}}, "h"),
                    object("plate", {{"outershell", "p"}, {"innercuts", {{{"vid", "h"}}}}})}),
       32, 1, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Reckoned r = reckon(row.document, row.segments);
    // With nothing built both limits would be 0, and an estimate of 0 would pass without testing
    // anything. A failure here ends the whole test, not just the row.
    ASSERT_GT(r.built, 0);
    EXPECT_GE(r.estimate, row.at_least * r.built);
    EXPECT_LE(r.estimate, row.at_most * r.built);
  }
}

// Over a tree the costs add up: every operand of a boolean, every copy of a pattern's sources, every object of an
// included part; a source named twice in one list counts once.
TEST(Estimate, CostsAddUpOverTheTree) {
  const json a = object("sphere", {}, "a"), b = object("cylinder", {}, "b"), c = object("torus", {}, "c");
  // Puts a, b and c in front of the row's own objects, so a row can name them as sources and an
  // empty list gives the cost of one of them alone.
  const auto cost = [&](const std::vector<json>& more, const char* vid = "target") {
    std::vector<json> objects{a, b, c};
    objects.insert(objects.end(), more.begin(), more.end());
    return costOf(withObjects(objects), vid);
  };
  // Three different shapes serve as units, so a sum that takes the wrong source is likely to show.
  const double ta = cost({}, "a").triangles, tb = cost({}, "b").triangles, tc = cost({}, "c").triangles;
  struct Row {
    const char* name;
    pipeline::Cost cost;
    double triangles, pieces;
  };
  // 2 rows of 3 columns make 6 copies. Two distinct sources then give 12 pieces, and a grid of
  // this grid 6 x 6 = 36.
  const json grid = {{"rows", 2}, {"columns", 3}};
  // Dropping repeats works within one list only: the union of a, b, a costs ta + tb, while the
  // intersect that names a in both of its lists costs 2 * ta. The last two rows, which end up with
  // no triangles, still count as one piece.
  const Row rows[] = {
      {"union", cost({object("union", {{"baseObjects", {"a", "b"}}})}), ta + tb, 2},
      {"union naming a source twice", cost({object("union", {{"baseObjects", {"a", "b", "a"}}})}), ta + tb, 2},
      {"subtract", cost({object("subtract", {{"baseObjects", {"a"}}, {"subtractObjects", {"b", "c"}}})}), ta + tb + tc, 3},
      {"intersect", cost({object("intersect", {{"baseObjects", {"a"}}, {"intersectObjects", {"a"}}})}), 2 * ta, 2},
      {"mirror of a union", cost({object("union", {{"baseObjects", {"a", "c"}}}, "u"), object("mirror", {{"baseObjects", {"u"}}})}),
       ta + tc, 2},
      {"grid of two sources", cost({object("grid", {{"baseObjects", {"a", "b", "b"}}, {"grid", grid}})}), 6 * (ta + tb), 12},
      {"grid of a grid", cost({object("grid", {{"baseObjects", {"a"}}, {"grid", grid}}, "g"),
                               object("grid", {{"baseObjects", {"g"}}, {"grid", grid}})}),
       36 * ta, 36},
      {"stretch flattened to nothing", cost({object("stretch", {{"baseObjects", {"a"}}, {"scale", {{"z", 0}}}})}), 0, 1},
      {"grid without rows", cost({object("grid", {{"baseObjects", {"a"}}, {"grid", {{"rows", 0}}}})}), 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(row.cost.triangles, row.triangles);
    EXPECT_DOUBLE_EQ(row.cost.pieces, row.pieces);
  }

  // An included part costs its document's visible objects; the whole document the same.
  const json part = withObjects({a, b, object("cube", {{"visible", false}}, "hidden"), object("parameter", {}, "p")});
  const json including = {{"attachments", {{{"vid", "f"}, {"filetype", "ramu"}, {"content", part}}}},
                          {"objects", {object("includepart", {{"attachmentVid", "f"}})}}};
  EXPECT_DOUBLE_EQ(costOf(including).triangles, ta + tb);
  EXPECT_DOUBLE_EQ(costOf(including).pieces, 2);
  // Reckons the same document directly instead of through an attachment; the hidden cube and the
  // parameter must again add nothing.
  pipeline::Estimate whole(32);
  const json resolved = *pipeline::parseDocument(part.dump());
  EXPECT_DOUBLE_EQ(whole.visibleObjects(resolved, false).triangles, ta + tb);
}

// A plate makes each of its cuts once however often it names it; its threaded holes' tools add up.
TEST(Estimate, APlateCountsEachCutOnce) {
  const auto plate = [](int cuts, bool distinct_depths) {
    json records = json::array();
    // With distinct depths the records get 1, 2, 3 and so on; otherwise all have depth 0 and are
    // identical, so that they stand for a single cut.
    for (int i = 0; i < cuts; ++i) records.push_back({{"vid", "t"}, {"depth", distinct_depths ? i + 1 : 0}});
    return withObjects({object("rectangle", {{"size", {{"x", 20}, {"y", 20}}}, {"visible", false}}, "r"),
                        object("thread", {{"size", {{"standard", "M4"}}}, {"move", {{"x", 10}, {"y", 10}}}}, "t"),
                        object("plate", {{"outershell", "r"}, {"size", {{"depth", 50}}}, {"innercuts", records}})});
  };
  EXPECT_DOUBLE_EQ(costOf(plate(40, false)).triangles, costOf(plate(1, false)).triangles);
  // The same thread at two depths is two different cuts, so sharing must go by the depth as well
  // as by the vid.
  EXPECT_GT(costOf(plate(2, true)).triangles, costOf(plate(1, true)).triangles);
  // The build has to share cuts as the estimate does, so 40 equal records must give the same
  // triangles and volume as one.
  const kernel::Solid once = documents::buildTarget(plate(1, false)["objects"].get<std::vector<json>>(), 16);
  const kernel::Solid forty = documents::buildTarget(plate(40, false)["objects"].get<std::vector<json>>(), 16);
  EXPECT_EQ(forty.numTri(), once.numTri());
  EXPECT_DOUBLE_EQ(forty.volume(), once.volume());
}

// Past a bound an object fails from its estimate, before anything of it is built, naming what would make the
// triangles or the copies.
TEST(Estimate, ABuildPastABoundFailsAtOnce) {
  struct Row {
    const char* name;
    json document;
    const char* vid;
    int segments;
    std::string message;
  };
  // At 1500 segments one sphere makes 2247000 triangles, within the bound of 4000000; two make
  // 4494000, so it is the sum that fails.
  const json sphere = object("sphere", {}, "a"), moved = object("sphere", {{"move", {{"x", 5}}}}, "b");
  const json cube = object("cube", {{"size", 1}}, "k");
  std::vector<json> grids{cube};
  json all = json::array();
  for (int i = 0; i < 3; ++i) {
    // Each grid makes 60 x 60 = 3600 copies, within the 10000 allowed; the union of three reaches
    // 10800. The empty vid is replaced on the next line by one made from the loop's number.
    grids.push_back(object("grid", {{"baseObjects", {"k"}}, {"grid", {{"rows", 60}, {"columns", 60}}}}, ""));
    grids.back()["vid"] = "g" + std::to_string(i);
    all.push_back("g" + std::to_string(i));
  }
  grids.push_back(object("union", {{"baseObjects", all}}));
  // 400000 x 4 squares at 4 triangles each give 6400000, and 2 for each of the 800008 square sides
  // round the border add 1600016: the 8000016 of the message.
  const json relief = object("bumpmesh", {{"_heightmap", json::array({1, 2, 3, 4})}, {"_heightmapWidth", 2},
                                          {"_heightmapHeight", 2}, {"size", {{"x", 1000}, {"y", 0.01}}}});
  const Row rows[] = {
      {"a union of two spheres past the bound", withObjects({sphere, moved, object("union", {{"baseObjects", {"a", "b"}}})}),
       "target", 1500, "object \"target\": union with what it is built from makes 4494000 triangles, more than 4000000"},
      {"a union of grids past the copies", withObjects(grids), "target", 32,
       "object \"target\": copies through its sources: 10800 is more than 10000"},
      {"a relief of fine squares", withObjects({relief}), "target", 32,
       "object \"target\": a relief of 400000 x 4 squares makes 8000016 triangles, more than 4000000"},
      {"a whole document past the bound", withObjects({sphere, moved}), "_all_", 1500,
       "the whole document makes 4494000 triangles, more than 4000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pipeline::RamuPipeline p;
    p.setDefaultCircularSegments(row.segments);
    try {
      p.build(row.document.dump(), row.vid);
      // Reached only if the build returns; without it a missing exception would pass unnoticed.
      ADD_FAILURE() << "built";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), row.message);
    }
  }
}

// The objects of a 3MF file are written out together: past the bound together the file fails at once, each
// within it on its own.
TEST(Estimate, AMultiObjectModelPastTheBoundTogetherFailsAtOnce) {
  // 300 long instead of 1000, each relief makes 2400016 triangles: one fits under 4000000, two
  // make 4800032.
  const auto relief = [](const char* vid) {
    return object("bumpmesh", {{"_heightmap", json::array({1, 2, 3, 4})}, {"_heightmapWidth", 2}, {"_heightmapHeight", 2},
                               {"size", {{"x", 300}, {"y", 0.01}}}},
                  vid);
  };
  const std::string document = withObjects({relief("a"), relief("b")}).dump();
  // Writing one part must succeed, which shows that the failure below comes from the sum and not
  // from the relief itself.
  EXPECT_NE(pipeline::multiObjectXml(document, {{"a", "A", ""}}), "");
  try {
    pipeline::multiObjectXml(document, {{"a", "A", ""}, {"b", "B", ""}});
    ADD_FAILURE() << "written";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "the parts together makes 4800032 triangles, more than 4000000");
  }
}

}  // namespace
