// Trees of union, subtract and intersect objects are planned before their booleans run; what comes out is the
// solid the booleans give one after the other, each object built from its sources' own solids, and every
// object of the tree built alone is its own solid.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "boolean_fuzz/result_checks.h"
#include "documents.h"
#include "mesh_checks.h"
#include "pipeline.h"
#include "readers.h"

namespace {

using documents::object;
using kernel::Solid;
using pipeline::json;

// The road without planning, read from the object family's rules: every union, subtract and intersect made
// of its sources' solids, joined pair by pair in their order, then placed and coloured; other objects as the
// pipeline builds them.
class StepByStep {
 public:
  // The document is kept by reference, so it has to outlive this object. Its text is dumped once
  // here because each leaf build hands the same string to the pipeline.
  StepByStep(const json& document, bool colours) : document_(document), text_(document.dump()), colours_(colours) {
    leaves_.setWantColors(colours);
  }

  // Walks the tree from the asked object down: a boolean builds its sources through joined, which
  // calls back here for each vid, and the recursion ends at objects of other types. Nothing is
  // cached and nothing stops a loop, so a source named twice is built twice and the booleans of a
  // document must not refer back to themselves.
  Solid build(const std::string& vid) {
    if (vid == "_all_") {
      // Joined as the whole document joins its objects.
      std::vector<Solid> shown;
      for (const json& o : document_["objects"]) {
        // An object without the flag counts as visible. Hidden objects are left out of this list
        // only; a boolean that names one as a source still gets its solid.
        if (pipeline::read::flag(o, "visible", true)) shown.push_back(build(o["vid"].get<std::string>()));
      }
      return Solid::unionAll(shown);
    }
    const json* o = pipeline::findObjectByVid(document_, vid);
    const std::string type = o ? pipeline::read::text(*o, "type", "") : "";
    // A vid that finds no object has an empty type and goes this way too. So does a stretch, which
    // means the pipeline itself builds the booleans underneath it.
    if (type != "union" && type != "subtract" && type != "intersect") return leaves_.build(text_, vid);
    const Solid base = joined(*o, "baseObjects");
    // Starting from the base settles the cases where no boolean can run: a subtract or intersect
    // with empty tools keeps its whole base, and an empty base stays empty. For a union the tools
    // are not even looked up, as they are read in the condition of the other branch.
    Solid solid = base;
    if (type == "union") {
      solid = base;
    } else if (const Solid tools = joined(*o, type == "subtract" ? "subtractObjects" : "intersectObjects");
               !base.isEmpty() && !tools.isEmpty()) {
      solid = type == "subtract" ? base.difference(tools) : base.intersection(tools);
    }
    // Placement follows the boolean, so it moves the joined result. Each source arrives with its
    // own placement already applied and is cut where it stands.
    solid = pipeline::apply3DTransforms(solid, *o);
    return colours_ ? pipeline::applyColorProps(solid, *o) : solid;
  }

 private:
  Solid joined(const json& o, const char* key) {
    // Begins with an empty solid, so an empty list gives an empty result, which build takes as no
    // base or no tools. For a, b, c the order is ((nothing + a) + b) + c.
    Solid out;
    for (const std::string& vid : pipeline::read::vidList(o, key)) out = out.unite(build(vid));
    return out;
  }

  const json& document_;
  const std::string text_;
  const bool colours_;
  pipeline::RamuPipeline leaves_;
};

// Surface area per colour, which shows where each object's colour ended up.
std::map<std::tuple<float, float, float>, double> areaByColour(const Solid& s) {
  // Keys are exact floats, so shades that differ in the last bit become separate entries. The map
  // keeps them sorted, which lets expectSameSolid walk two results side by side.
  std::map<std::tuple<float, float, float>, double> out;
  const auto& v = s.vertices();
  for (std::size_t t = 0; t < s.numTri(); ++t) {
    const kernel::Triangle& tri = s.triangles()[t];
    const kernel::Vec3 a = v[tri[0]], b = v[tri[1]], c = v[tri[2]];
    const kernel::Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    // Half the length of the cross product of two edges: legs of 3 and 4 at a right angle give 12
    // / 2 = 6.
    const double area = std::hypot(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x) / 2;
    // A solid without colours puts its whole area under the default Rgb, so the same comparison
    // then checks the total surface area.
    const kernel::Rgb rgb = s.hasColors() ? s.faceColors()[t] : kernel::Rgb{};
    out[{rgb.r, rgb.g, rgb.b}] += area;
  }
  return out;
}

// The two roads may cut the same surface into different triangles, so counts and vertices are not
// compared: volume and area per colour must agree, and the mesh itself is checked on the planned
// solid alone. A failed ASSERT leaves only this function, so the test goes on with the next vid.
void expectSameSolid(const Solid& planned, const Solid& reference) {
  ASSERT_EQ(planned.isEmpty(), reference.isEmpty());
  // The tolerances below scale with the reference and would shrink to zero for an empty solid.
  if (reference.isEmpty()) return;
  const boolean_fuzz::Mesh mesh{planned.vertices(), planned.triangles(), {}};
  EXPECT_EQ(boolean_fuzz::unmatchedEdges(mesh), 0u) << "closed, oriented and manifold by index";
  EXPECT_EQ(boolean_fuzz::zeroAreaTriangles(mesh), 0u);
  EXPECT_TRUE(mesh_checks::isClosed(planned));
  EXPECT_NEAR(planned.volume(), reference.volume(), 1e-9 * reference.volume());
  const auto colours = areaByColour(planned), expected = areaByColour(reference);
  // The loop tests only the first iterator against its end, so the sizes must be equal before both
  // are stepped.
  ASSERT_EQ(colours.size(), expected.size());
  for (auto it = colours.begin(), e = expected.begin(); it != colours.end(); ++it, ++e) {
    EXPECT_EQ(it->first, e->first);
    EXPECT_NEAR(it->second, e->second, 1e-9 * e->second);
  }
}

// The lowest corner sits at x, y, z: b at 5, 5, 5 spans 5 to 15 on each axis and shares a cube of
// edge 5 with a.
json cube(const char* vid, double x, double y, double z, double edge = 10) {
  return object("cube", {{"size", {{"x", edge}, {"y", edge}, {"z", edge}}}, {"move", {{"x", x}, {"y", y}, {"z", z}}}},
                vid);
}

// Reaches from z = -2 to 12, so it passes right through a solid of height 10 standing on z = 0,
// and its end faces stay clear of that solid's top and bottom.
json hole(const std::string& vid, double x, double y, double diameter = 2) {
  return object("cylinder", {{"size", {{"diameter", diameter}, {"height", 14}, {"segments", 12}}},
                             {"move", {{"x", x}, {"y", y}, {"z", -2}}}},
                vid.c_str());
}

// The fields are taken by value, so one set such as moved can serve many objects while each adds
// its own sources. A union drops the tools; the other two get their list even when it is empty.
json boolean(const char* type, const char* vid, std::vector<std::string> base, std::vector<std::string> tools = {},
             json fields = json::object()) {
  fields["baseObjects"] = base;
  const std::string kind = type;
  if (kind != "union") fields[kind == "subtract" ? "subtractObjects" : "intersectObjects"] = tools;
  return object(type, fields, vid);
}

// A plate cut one hole at a time: each subtract takes the one before as its base, with these fields; the last
// one is the target.
std::vector<json> chainOfHoles(int n, json fields, double pitch = 3, double diameter = 2) {
  std::vector<json> objects{object("cube", {{"size", {{"x", 40}, {"y", 10}, {"z", 10}}}}, "plate")};
  for (int i = 0; i < n; ++i) {
    const std::string h = "h" + std::to_string(i), s = i + 1 == n ? "target" : "s" + std::to_string(i);
    // Centres step along x by the pitch while y cycles through 3, 5 and 7. At pitch 3 neighbours
    // are at least 3.6 apart, so diameter 2 keeps them separate; at pitch 1.2 holes 0 and 1 are
    // about 2.33 apart, so diameter 2.5 makes them overlap.
    objects.push_back(hole(h, 3 + i * pitch, 3 + (i % 3) * 2, diameter));
    // With n = 3 the subtracts are s0, s1 and target, based on plate, s0 and s1. When the fields
    // hold a move, each step also moves the plate as cut so far, while the next cutter stays where
    // hole put it.
    objects.push_back(boolean("subtract", s.c_str(), {i == 0 ? "plate" : "s" + std::to_string(i - 1)}, {h}, fields));
  }
  return objects;
}

json colour(const char* hex) { return {{"color", hex}}; }

struct TreeCase {
  const char* name;
  std::vector<json> objects;
  bool colours;
};

TEST(BooleanTrees, PlannedTreesGiveTheSolidOfTheBooleansOneAfterTheOther) {
  // These four overlap pairwise, and their uneven offsets keep any two of them from having faces
  // in one plane.
  const json a = cube("a", 0, 0, 0), b = cube("b", 5, 5, 5), c = cube("c", 2, -3, 4), d = cube("d", -4, 3, 1);
  const json apart = cube("apart", 30, 0, 0), k = cube("k", 3, 3, -5, 20);
  const json moved = {{"move", {{"x", 1.5}, {"y", -0.5}, {"z", 0.25}}}, {"rotate", {{"z", 90}, {"x", 30}}}};
  json coloured_moved = moved;
  coloured_moved["color"] = colour("#1bcbafff");
  // Two examples of how empty parts travel up: c ends at x = 12 and apart starts at 30, so their
  // intersect is empty and, used as tools, leaves a whole; the empty intersect of a and apart,
  // used as a base, leaves the target empty.
  const TreeCase cases[] = {
      {"a chain of twelve subtracts of one plate", chainOfHoles(12, json::object()), false},
      {"a chain whose holes overlap one another", chainOfHoles(12, json::object(), 1.2, 2.5), false},
      {"a chain of coloured subtracts", chainOfHoles(8, {{"color", colour("#1bcbafff")}}), true},
      {"a chain whose subtracts keep their sources' colours", chainOfHoles(8, {{"color", colour("#12345600")}}), true},
      {"a chain of moved and turned subtracts", chainOfHoles(8, moved), false},
      {"a chain of moved, turned and coloured subtracts", chainOfHoles(8, coloured_moved), true},
      {"nested unions, each placed its own way",
       {a, b, c, d, boolean("union", "u1", {"a", "b"}), boolean("union", "u2", {"d"}, {}, moved),
        boolean("union", "u3", {"c", "u2"}, {}, {{"rotate", {{"y", 45}}}, {"move", {{"x", 3}}}}),
        boolean("union", "target", {"u1", "u3", "apart"}), apart},
       false},
      {"nested unions with colours",
       {a, b, c, d, boolean("union", "u1", {"a", "b"}, {}, {{"color", colour("#ff0000")}}),
        boolean("union", "u2", {"u1", "c"}, {}, {{"color", colour("#0000ff")}}),
        boolean("union", "u3", {"d"}, {}, {{"color", colour("#0000ff00")}}), boolean("union", "target", {"u2", "u3"})},
       true},
      {"nested intersections of the base",
       {a, b, c, k, boolean("intersect", "i1", {"a"}, {"b"}), boolean("intersect", "i2", {"i1"}, {"c"}, moved),
        boolean("intersect", "target", {"i2"}, {"k"})},
       false},
      {"an intersect whose tools are an intersect that leaves nothing keeps its base",
       {a, c, apart, boolean("intersect", "i1", {"c"}, {"apart"}), boolean("intersect", "target", {"a"}, {"i1"})},
       false},
      {"an intersect whose tools are a subtract that leaves nothing keeps its base",
       {a, c, k, boolean("subtract", "s1", {"c"}, {"k"}), boolean("intersect", "target", {"a"}, {"s1"})}, false},
      {"an intersect of a base that leaves nothing",
       {a, b, apart, boolean("intersect", "i1", {"a"}, {"apart"}), boolean("intersect", "target", {"i1"}, {"b"})},
       false},
      {"intersects without tools keep their base",
       {a, b, boolean("intersect", "i1", {"a"}, {"missing"}), boolean("intersect", "i2", {"i1"}, {"b"}),
        boolean("intersect", "target", {"i2"}, {})},
       false},
      {"a subtract of an intersect of a subtract",
       {a, b, k, hole("h0", 4, 4, 3), hole("h1", 7, 6, 3), boolean("subtract", "s0", {"a"}, {"h0"}),
        boolean("intersect", "i0", {"s0"}, {"b"}), boolean("subtract", "target", {"i0"}, {"h1"})},
       false},
      {"a subtract whose cutter is an intersect",
       {a, b, c, boolean("intersect", "i0", {"b"}, {"c"}), boolean("subtract", "target", {"a"}, {"i0"})}, false},
      {"a subtract whose base is a union with a subtract",
       {a, b, hole("h0", 4, 4, 3), hole("h1", 12, 8, 3), boolean("subtract", "s0", {"a"}, {"h0"}),
        boolean("subtract", "target", {"s0", "b"}, {"h1"})},
       false},
      {"an intersect of a union of subtracts",
       {a, b, k, hole("h0", 4, 4, 3), boolean("subtract", "s0", {"a"}, {"h0"}), boolean("union", "u0", {"s0", "b"}),
        boolean("intersect", "target", {"u0"}, {"k"})},
       false},
      {"the same cutter twice, and a subtract named twice",
       {a, b, hole("h0", 4, 4, 3), hole("h1", 8, 2, 3), boolean("subtract", "s0", {"a"}, {"h0", "h0"}),
        boolean("subtract", "s1", {"s0"}, {"h0", "h1"}), boolean("subtract", "s2", {"s0"}, {"b"}),
        boolean("union", "target", {"s1", "s2", "s1"})},
       false},
      {"a stretched subtract inside a chain",
       {a, hole("h0", 4, 4, 3), hole("h1", 7, 6, 3), boolean("subtract", "s0", {"a"}, {"h0"}),
        object("stretch", {{"baseObjects", {"s0"}}, {"scale", {{"x", 150}, {"z", -80}}}}, "st"),
        boolean("subtract", "target", {"st"}, {"h1"})},
       false},
      {"operands apart from one another",
       {a, apart, cube("far", 0, 40, 0), hole("h0", 33, 3), hole("h1", -20, 0), boolean("union", "u0", {"a", "apart"}),
        boolean("subtract", "s0", {"u0"}, {"h0", "h1"}), boolean("union", "target", {"s0", "far"})},
       false},
      {"hidden sources and the whole document",
       {object("cube", {{"visible", false}}, "hidden"), cube("shown", 4, 4, 4), hole("h0", 5, 5),
        boolean("subtract", "s0", {"hidden"}, {"h0"}, {{"visible", false}}),
        boolean("subtract", "target", {"s0"}, {"shown"}, {{"move", {{"x", 20}}}})},
       false},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const json document{{"objects", c.objects}};
    StepByStep reference(document, c.colours);
    std::vector<std::string> vids{"_all_"};
    for (const json& o : c.objects) vids.push_back(o["vid"]);
    for (const std::string& vid : vids) {
      SCOPED_TRACE(vid);
      // A new pipeline for each vid, so nothing held from an earlier build can hide a difference.
      pipeline::RamuPipeline p;
      p.setWantColors(c.colours);
      expectSameSolid(p.build(document.dump(), vid), reference.build(vid));
    }
  }
}

}  // namespace
