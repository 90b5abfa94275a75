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
  return R"({"objects":[{"vid":"target","type":"cube","n":)" + std::string(levels, '[') + "1" +
         std::string(levels, ']') + "}]}";
}

// o0 a cube, each further object the union of the one before, target the union of the last.
json referenceChain(int length) {
  json objects = {object("cube", json::object(), "o0")};
  for (int i = 1; i < length; ++i) {
    objects.push_back(object("union", {{"baseObjects", {"o" + std::to_string(i - 1)}}}, ""));
    objects.back()["vid"] = "o" + std::to_string(i);
  }
  objects.push_back(object("union", {{"baseObjects", {"o" + std::to_string(length - 1)}}}));
  return objects;
}

// target includes a part that includes a part ... levels deep, with a cube at the bottom.
json includes(int levels) {
  json document = {{"objects", {object("cube", json::object(), "c")}}};
  for (int i = 0; i < levels; ++i) {
    document = {{"attachments", {{{"vid", "f"}, {"filetype", "ramu"}, {"content", document}}}},
                {"objects", {object("includepart", {{"attachmentVid", "f"}})}}};
  }
  return document;
}

TEST(Limits, EachBoundIsReachedAndNotPassed) {
  struct Row {
    const char* name;
    std::string at_bound, past_bound, message;
  };
  const json cube = object("cube", {{"size", 1}}, "c");
  const auto grid = [&](int rows) {
    return withObjects({cube, object("grid", {{"baseObjects", {"c"}}, {"grid", {{"rows", rows}, {"columns", 100}, {"x", 2}, {"y", 2}}}})});
  };
  const auto cylinder = [](int segments) {
    return withObjects(json::array({object("cylinder", {{"size", {{"diameter", 2}, {"height", 1}, {"segments", segments}}}})}));
  };
  const Row rows[] = {
      {"nesting", nestedMember(253), nestedMember(254), "object \"target\" is nested deeper than 256 levels"},
      {"references", withObjects(referenceChain(255)), withObjects(referenceChain(256)),
       "object \"o0\": objects built inside one another deeper than 256 levels"},
      {"includes", includes(16).dump(), includes(17).dump(),
       "object \"target\": included parts nested deeper than 16 levels"},
      {"copies", grid(100), grid(101), "object \"target\": grid.rows x grid.columns: 10100 is more than 10000"},
      {"segments", cylinder(1000), cylinder(1001), "object \"target\": size.segments: 1001 is more than 1000"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(failureOf(row.at_bound), "") << row.name;
    EXPECT_EQ(failureOf(row.past_bound), row.message) << row.name;
  }
}

TEST(Limits, TheBuildsSegmentCountIsBounded) {
  const std::string document = withObjects(json::array({object("cylinder", json::object())}));
  EXPECT_EQ(failureOf(document, "target", 1000), "");
  EXPECT_EQ(failureOf(document, "target", 1001), "segments: 1001 is more than 1000");
}

}  // namespace
