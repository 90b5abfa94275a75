/*
 * Pins down the limits the pipeline puts on a document by building one that just reaches a bound
 * and one that just passes it. Small generators assemble the documents as JSON, mostly around an
 * object with vid "target", and failureOf turns a build into a string: empty for success, else the
 * exception's message. The tests compare that string in full, so they fix which bound fires, which
 * object is blamed and which count is reported. The export test drives the pipeline directly,
 * because it also inspects the solid and the segment count that was used. No pipeline is shared
 * between two documents, so the rows don't depend on their order.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "documents.h"
#include "pipeline.h"

namespace {

using documents::object;
using pipeline::json;

// The message of the failure of building vid, or "" when it builds.
std::string failureOf(const std::string& document, const std::string& vid = "target", int segments = 32) {
  pipeline::RamuPipeline p;
  // Set outside the try: an exception from the setter would escape failureOf and fail the test.
  // The refusal of 100001 segments expected further down must therefore come from build.
  p.setDefaultCircularSegments(segments);
  try {
    p.build(document, vid);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string withObjects(const json& objects) { return json{{"objects", objects}}.dump(); }

// target: a cube with a member nested the given number of levels below the object.
std::string nestedMember(int levels) {
  // The document, its objects array and the object itself are already three levels, so 253
  // brackets reach exactly 256 and 254 make 257. The brackets are joined as text, with as many
  // closed as opened.
  return R"({"objects":[{"vid":"target","type":"cube","n":)" + std::string(levels, '[') + "1" +
         std::string(levels, ']') + "}]}";
}

// o0 a cube, each further object the union of the one before, target the union of the last.
json referenceChain(int length) {
  // A single object in braces becomes an array of one element here, which push_back below relies
  // on.
  json objects = {object("cube", json::object(), "o0")};
  for (int i = 1; i < length; ++i) {
    objects.push_back(object("union", {{"baseObjects", {"o" + std::to_string(i - 1)}}}, ""));
    objects.back()["vid"] = "o" + std::to_string(i);
  }
  // Adds one object beyond length, so a chain of 255 is 256 objects deep and a chain of 256 is 257
  // deep. Building starts at target and descends, which is why the failure names o0, the far end,
  // and not target.
  objects.push_back(object("union", {{"baseObjects", {"o" + std::to_string(length - 1)}}}));
  return objects;
}

// target includes a part that includes a part ... levels deep, with a cube at the bottom.
json includes(int levels) {
  json document = {{"objects", {object("cube", json::object(), "c")}}};
  for (int i = 0; i < levels; ++i) {
    // The right side is complete before it is assigned, so the previous document ends up inside
    // the new one. The vid "f" recurs at each level and has to be resolved within its own
    // document.
    document = {{"attachments", {{{"vid", "f"}, {"filetype", "ramu"}, {"content", document}}}},
                {"objects", {object("includepart", {{"attachmentVid", "f"}})}}};
  }
  return document;
}

// target includes a part of `count` included parts of a part of 100 cubes: 100 x count copies of a cube.
std::string wideIncludes(int count) {
  json cubes = json::array();
  for (int i = 0; i < 100; ++i) {
    // Size 1 at a step of 2 leaves a gap of 1 between neighbouring cubes.
    cubes.push_back(object("cube", {{"size", 1}, {"move", {{"x", 2 * i}}}}, ""));
    cubes.back()["vid"] = "c" + std::to_string(i);
  }
  const json part = {{"objects", cubes}};
  json includes = json::array();
  for (int i = 0; i < count; ++i) {
    includes.push_back(object("includepart", {{"attachmentVid", "p"}}, ""));
    includes.back()["vid"] = "i" + std::to_string(i);
  }
  // The part is stored once and referred to count times, so the document stays small while its
  // copies multiply: 101 includes of 100 cubes make 10100. No grid is involved, so a check on
  // patterns alone would not see them.
  const json middle = {{"attachments", {{{"vid", "p"}, {"filetype", "ramu"}, {"content", part}}}}, {"objects", includes}};
  return json{{"attachments", {{{"vid", "m"}, {"filetype", "ramu"}, {"content", middle}}}},
              {"objects", {object("includepart", {{"attachmentVid", "m"}})}}}
      .dump();
}

// target: an svg outline of one ring of n points.
std::string svgRing(int n) {
  json ring = json::array();
  // The points lie on a circle of radius 50 and the last does not repeat the first, so the ring
  // holds exactly n points.
  for (int i = 0; i < n; ++i) ring.push_back({50 * std::cos(2 * M_PI * i / n), 50 * std::sin(2 * M_PI * i / n)});
  return withObjects(json::array({object("svg", {{"_polygons", {ring}}})}));
}

TEST(Limits, EachBoundIsReachedAndNotPassed) {
  struct Row {
    const char* name;
    std::string at_bound, past_bound, message;
  };
  const json cube = object("cube", {{"size", 1}}, "c");
  const auto grid = [&](int rows) {
    // With 100 columns fixed, one more row adds 100 copies: 100 rows make 10000, which is allowed,
    // and 101 make 10100.
    return withObjects({cube, object("grid", {{"baseObjects", {"c"}}, {"grid", {{"rows", rows}, {"columns", 100}, {"x", 2}, {"y", 2}}}})});
  };
  const auto cylinder = [](int segments) {
    return withObjects(json::array({object("cylinder", {{"size", {{"diameter", 2}, {"height", 1}, {"segments", segments}}}})}));
  };
  // A text of n times the character; the page sends its outlines only within the bound.
  const auto text = [](int n, const std::string& character) {
    std::string content;
    // Appends whole UTF-8 sequences, so n counts characters whatever their width. A thousand of
    // the four-byte character are 4000 bytes and must still build, while 1001 of the two-byte one
    // must be reported as 1001 and not 2002.
    for (int i = 0; i < n; ++i) content += character;
    return withObjects(json::array({object("text", {{"text", {{"content", content}}}})}));
  };
  const Row rows[] = {
      {"nesting", nestedMember(253), nestedMember(254), "object \"target\" is nested deeper than 256 levels"},
      {"text characters", text(1000, "a"), text(1001, "a"), "object \"target\": text.content: 1001 is more than 1000"},
      {"text characters, not bytes", text(1000, "\xF0\x9D\x84\x9E"), text(1001, "\xC3\xBC"),
       "object \"target\": text.content: 1001 is more than 1000"},
      {"references", withObjects(referenceChain(255)), withObjects(referenceChain(256)),
       "object \"o0\": objects built inside one another deeper than 256 levels"},
      {"includes", includes(16).dump(), includes(17).dump(),
       "object \"target\": included parts nested deeper than 16 levels"},
      {"copies", grid(100), grid(101), "object \"target\": grid.rows x grid.columns: 10100 is more than 10000"},
      {"segments", cylinder(100000), cylinder(100001), "object \"target\": size.segments: 100001 is more than 100000"},
      {"copies through included parts", wideIncludes(100), wideIncludes(101),
       "object \"target\": copies through included parts: 10100 is more than 10000"},
      {"outline points", svgRing(100000), svgRing(100001), "object \"target\": _polygons: 100001 is more than 100000"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(failureOf(row.at_bound), "") << row.name;
    // Compares the whole message, so a document stopped by some other bound first fails the test
    // too.
    EXPECT_EQ(failureOf(row.past_bound), row.message) << row.name;
  }
}

TEST(Limits, TheBuildsSegmentCountIsBoundedAboveThePagesFinestExport) {
  // The page asks for 3 x its resolution, 3 x 8192 at the finest export level.
  const std::string document = withObjects(json::array({object("cylinder", json::object())}));
  // The cylinder sets no segments of its own, so the build's count of 24576 applies to it.
  EXPECT_EQ(failureOf(document, "target", 3 * 8192), "");
  // The message has no object prefix, since the count belongs to the build and not to an object.
  EXPECT_EQ(failureOf(document, "target", 100001), "segments: 100001 is more than 100000");
}

TEST(Limits, TrianglesOfOneObjectAreBoundedBeforeTheyAreMade) {
  struct Row {
    const char* name;
    json objects;
    // The build's default count, which the round shapes in these rows follow because they set none
    // themselves.
    int segments;
    std::string message;  // "" when it builds
  };
  const json sphere = object("sphere", {{"size", {{"diameter", 10}}}});
  const json lathe = object("lathe", {{"outcut", {"c"}}});
  const json circle = object("circle", {{"size", {{"diameter", 4}}}, {"move", {{"x", 5}}}}, "c");
  const auto gridOf = [](const char* type, int rows) {
    return json::array({object(type, {{"size", {{"diameter", 1}}}}, "s"),
                        object("grid", {{"baseObjects", {"s"}}, {"grid", {{"rows", rows}, {"columns", 100}}}})});
  };
  // The expected counts can be redone by hand. A sphere of 64 segments has 64 x 62 = 3968
  // triangles, and 10000 copies make 39680000. The torus has 2 x 1500 x 1500 = 4500000. The lathe
  // turns its profile in twice as many segments as the profile has points, two triangles per cell:
  // 2 x 24576 x 49152 = 2415919104.
  const Row rows[] = {
      {"sphere at the page's level 4 (3 x 256)", json::array({sphere}), 3 * 256, ""},
      {"sphere at the page's level 10 (3 x 8192)", json::array({sphere}), 3 * 8192,
       "object \"target\": a sphere of 24576 segments makes 603930624 triangles, more than 4000000"},
      {"torus past the bound", json::array({object("torus", json::object())}), 1500,
       "object \"target\": a torus of 1500 segments makes 4500000 triangles, more than 4000000"},
      {"lathe past the bound", json::array({circle, lathe}), 24576,
       "object \"target\": a lathe profile of 24576 points turned in 49152 segments makes 2415919104 triangles, more than "
       "4000000"},
      {"a grid's copies within the bound", gridOf("cube", 100), 32, ""},
      {"a grid's copies past the bound", gridOf("sphere", 100), 64,
       "object \"target\": 10000 copies of 3968 triangles makes 39680000 triangles, more than 4000000"},
  };
  for (const Row& row : rows) EXPECT_EQ(failureOf(withObjects(row.objects), "target", row.segments), row.message) << row.name;
}

// An export keeps within the triangle bound at the largest segment count under it: one more segment passes
// the bound. Counts that do not follow the segments are refused as before.
TEST(Limits, ExportsLowerTheirSegmentsToTheLargestCountWithinTheTriangleBound) {
  struct Row {
    const char* name;
    json objects;
    int segments;  // built with; 0: refused
    std::string message;
  };
  const json circle = object("circle", {{"size", {{"diameter", 4}}}, {"move", {{"x", 5}}}}, "c");
  const json cylinder = object("cylinder", {{"size", {{"diameter", 1}, {"height", 1}}}}, "cy");
  // Each count is the last that fits. The torus has 2 x 1414 x 1414 = 3998792 triangles, and 1415
  // would give 4004450. The lathe at 1000 and the cylinders at 10001, 100 x 40000, land on 4000000
  // exactly, so the bound itself is allowed. The svg outline has 200 fixed points and 4 x 200 - 4
  // = 796 triangles; lowering the segments can't shrink it, so its grid is refused.
  const Row rows[] = {
      {"sphere (n x n triangles)", json::array({object("sphere", json::object())}), 2000, ""},
      {"torus (2 n x n)", json::array({object("torus", json::object())}), 1414, ""},
      {"lathe of a circle (4 n x n)", json::array({circle, object("lathe", {{"outcut", {"c"}}})}), 1000, ""},
      {"a grid of 100 cylinders (100 x (4 n - 4))",
       json::array({cylinder, object("grid", {{"baseObjects", {"cy"}}, {"grid", {{"rows", 10}, {"columns", 10}, {"x", 2}, {"y", 2}}}})}),
       10001, ""},
      {"copies of an outline of its own points",
       json::array({json::parse(svgRing(200))["objects"][0], object("grid", {{"baseObjects", {"target"}}, {"grid", {{"rows", 100}, {"columns", 100}}}}, "g")}),
       0, "object \"g\": 10000 copies of 796 triangles makes 7960000 triangles, more than 4000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string document = withObjects(row.objects);
    pipeline::RamuPipeline p;
    // Starts far above the expected counts, so the build has to lower it.
    p.setDefaultCircularSegments(3 * 8192);
    if (row.segments == 0) {
      EXPECT_THROW(
          {
            try {
              p.buildWithinTriangles(document, "g");
            } catch (const std::exception& e) {
              EXPECT_EQ(e.what(), row.message);
              // Rethrown so that EXPECT_THROW still sees an exception; a bare throw keeps its
              // dynamic type, ObjectFailure.
              throw;
            }
          },
          pipeline::ObjectFailure);
      continue;
    }
    const kernel::Solid solid = p.buildWithinTriangles(document, "target");
    EXPECT_EQ(p.segmentsBuilt(), row.segments);
    // The lowered count applies to that build only and must not replace the configured default.
    EXPECT_EQ(p.defaultCircularSegments(), 3 * 8192);
    EXPECT_LE(solid.numTri(), 4000000u);
    // The lower limit catches a build that gives up more detail than the bound requires.
    EXPECT_GT(solid.numTri(), 3900000u);
    // A plain build does not lower its count, so failing at one more segment shows that the chosen
    // count was the largest. Only the common end of the message is searched for, as its start
    // differs by shape.
    EXPECT_NE(failureOf(document, "target", row.segments + 1).find("triangles, more than 4000000"), std::string::npos);
  }
}

TEST(Limits, CopiesAreBoundedThroughNestedPatterns) {
  // g(i) is a grid of g(i-1) of rows x columns; target the last.
  const auto nestedGrids = [](int levels, int rows, int columns) {
    json objects = {object("cube", {{"size", 1}}, "g0")};
    for (int i = 1; i <= levels; ++i) {
      json grid = object("grid", {{"baseObjects", {"g" + std::to_string(i - 1)}},
                                  {"grid", {{"rows", rows}, {"columns", columns}, {"x", 2 * i}, {"y", 2 * i}}}});
      // The outermost grid takes the name target, so with one level the only grid is the target.
      grid["vid"] = i == levels ? "target" : "g" + std::to_string(i);
      objects.push_back(grid);
    }
    return withObjects(objects);
  };
  // Each grid has 100 copies and is far within the bound alone; the product 100 x 100 = 10000 is
  // what counts, and it just fits.
  EXPECT_EQ(failureOf(nestedGrids(2, 100, 1)), "");
  EXPECT_EQ(failureOf(nestedGrids(2, 100, 100)),
            "object \"target\": copies through nested patterns: 100000000 is more than 10000");
  // The innermost pattern past the bound is named: 4^7 copies.
  EXPECT_EQ(failureOf(nestedGrids(20, 2, 2)), "object \"g7\": copies through nested patterns: 16384 is more than 10000");
  // Side by side, the copies of a union's operands add up, and so do those of a pattern's sources.
  const auto sideBySide = [](const char* type, int rows) {
    // Grids a and b hold rows x 100 copies each: 50 rows give 5000 + 5000 = 10000, and 51 give
    // 10200 although each grid alone stays within the bound. The 1 x 1 grid on target multiplies
    // by one, so as a pattern it reports the same sum.
    return withObjects({object("cube", {{"size", 1}}, "c"),
                        object("grid", {{"baseObjects", {"c"}}, {"grid", {{"rows", rows}, {"columns", 100}}}}, "a"),
                        object("grid", {{"baseObjects", {"c"}}, {"grid", {{"rows", rows}, {"columns", 100}}},
                                        {"move", {{"x", 5000}}}}, "b"),
                        object(type, {{"baseObjects", {"a", "b"}}, {"grid", {{"rows", 1}, {"columns", 1}}}})});
  };
  EXPECT_EQ(failureOf(sideBySide("union", 50)), "");
  EXPECT_EQ(failureOf(sideBySide("union", 51)), "object \"target\": copies through its sources: 10200 is more than 10000");
  EXPECT_EQ(failureOf(sideBySide("grid", 51)), "object \"target\": copies through nested patterns: 10200 is more than 10000");
  // An included part counts the copies of its document's objects: a cube and a grid of 100 of it, 101.
  const std::string include_grid = json{
      {"attachments", {{{"vid", "p"}, {"filetype", "ramu"}, {"content", json::parse(nestedGrids(1, 10, 10))}}}},
      {"objects", {object("includepart", {{"attachmentVid", "p"}}, "i"),
                   object("grid", {{"baseObjects", {"i"}}, {"grid", {{"rows", 10}, {"columns", 11}, {"x", 500}, {"y", 500}}}})}}}
                                       .dump();
  // 10 x 11 copies of 101 make 11110. Counting the included grid without its cube would give
  // 11000, also past the bound, so only the exact number shows that both were counted.
  EXPECT_EQ(failureOf(include_grid), "object \"target\": copies through nested patterns: 11110 is more than 10000");
}

TEST(Limits, NumbersAndCoordinatesStayWithinTheKernelsRange) {
  struct Row {
    const char* name;
    json objects;
    std::string message;
  };
  // The scale is in percent: 1e8 % is a factor of 1e6, which takes a size of 1e5 to 1e11. Both
  // inputs are within 1e9 there, so only a check on the resulting coordinates can refuse it. In
  // the last row 1e6 % of 10 gives 1e5, which is in range.
  const auto stretched = [](double percent, double size) {
    return json::array({object("cube", {{"size", size}}, "c"),
                        object("stretch", {{"baseObjects", {"c"}}, {"scale", {{"x", percent}}}})});
  };
  const Row rows[] = {
      {"svg points of 1e308", json::array({object("svg", {{"_polygons", {{{1e308, 0}, {-1e308, 1e308}, {0, -1e308}}}}})}),
       "object \"target\": _polygons: 1e+308 is beyond 1e+09 in size"},
      {"a stretch of 1e300 %", stretched(1e300, 10), "object \"target\": x: 1e+300 is beyond 1e+09 in size"},
      {"a move of -1e10", json::array({object("cube", {{"move", {{"z", -1e10}}}})}),
       "object \"target\": z: -1e+10 is beyond 1e+09 in size"},
      {"a size of 1e308", json::array({object("cube", {{"size", 1e308}})}),
       "object \"target\": size: 1e+308 is beyond 1e+09 in size"},
      {"a stretch within range whose result is not", stretched(1e8, 1e5),
       "object \"target\": a coordinate after moves, turns and stretches: 1e+11 is beyond 1e+09 in size"},
      {"a stretch whose result stays in range", stretched(1e6, 10), ""},
  };
  for (const Row& row : rows) EXPECT_EQ(failureOf(withObjects(row.objects)), row.message) << row.name;
}

}  // namespace
