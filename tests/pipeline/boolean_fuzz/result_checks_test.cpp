// The fuzz's checks catch what they are there for: each broken result of a table is reported with its
// class, and a sound one with none.
#include "boolean_fuzz/result_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel.h"
#include "kernel/boolean/vec3.h"

namespace {

using boolean_fuzz::Finding;
using boolean_fuzz::Mesh;
using boolean_fuzz::Op;
using kernel::Solid;
using kernel::Vec3;

Mesh meshOf(const Solid& s) { return Mesh{s.vertices(), s.triangles(), {}}; }

// The exact union of these operands is the 15 x 10 x 10 box at (100, 100, 100), where float32 has no
// number within 1e-7 of a corner's coordinates.
constexpr double kAt = 100, kTop = kAt + 10;
const std::vector<Mesh> kOperands{meshOf(Solid::cube({10, 10, 10}).translated({kAt, kAt, kAt})),
                                  meshOf(Solid::cube({10, 10, 10}).translated({kAt + 5, kAt, kAt}))};
const Mesh kUnion = meshOf(Solid::cube({15, 10, 10}).translated({kAt, kAt, kAt}));

// The index of a triangle of the top face.
std::size_t topTriangle(const Mesh& m) {
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    if (std::all_of(m.triangles[t].begin(), m.triangles[t].end(), [&](auto i) { return m.vertices[i].z == kTop; })) {
      return t;
    }
  }
  return m.triangles.size();
}

// The top triangle (a, b, c) split at a new corner p into (a, b, p), (b, c, p), (c, a, p): still closed.
Mesh splitTop(Mesh m, const std::function<Vec3(Vec3, Vec3)>& corner) {
  const std::size_t t = topTriangle(m);
  const auto [a, b, c] = m.triangles[t];
  const auto p = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back(corner(m.vertices[a], m.vertices[b]));
  m.triangles[t] = {a, b, p};
  m.triangles.push_back({b, c, p});
  m.triangles.push_back({c, a, p});
  return m;
}

// The corners stored as float32 and read back, with nothing mended.
Mesh storedAsFloat(Mesh m) {
  for (Vec3& p : m.vertices) p = kernel::boolean::roundedToFloat(p);
  return m;
}

// The top face moved down: the float32 spacing at the farthest coordinate (115) over the operands' surfaces
// (1,200) holds 0.0165, a layer of 1.1e-4 over the top (150).
Mesh lowered(Mesh m, double by) {
  for (Vec3& p : m.vertices) {
    if (p.z == kTop) p.z -= by;
  }
  return m;
}

struct BrokenResult {
  const char* name;
  std::function<Mesh()> result;
  std::vector<std::string> expected;  // classes, in the order checkResult reports them
  std::function<Mesh(const Mesh&)> reply = storedAsFloat;
};

std::vector<std::string> kindsOf(const std::vector<Finding>& findings) {
  std::vector<std::string> kinds;
  for (const Finding& f : findings) kinds.push_back(f.kind);
  return kinds;
}

TEST(BooleanFuzzChecks, ReportEachBrokenResultWithItsClass) {
  const std::vector<BrokenResult> table{
      {"sound", [] { return kUnion; }, {}},
      {"open box",
       [] {
         Mesh m = kUnion;
         m.triangles.erase(m.triangles.begin() + static_cast<long>(topTriangle(m)));
         return m;
       },
       {boolean_fuzz::kOpen}},
      {"flipped triangle",
       [] {
         Mesh m = kUnion;
         std::swap(m.triangles[topTriangle(m)][0], m.triangles[topTriangle(m)][1]);
         return m;
       },
       {boolean_fuzz::kOpen}},
      {"triangle of no area",
       [] { return splitTop(kUnion, [](Vec3 a, Vec3 b) {
              return Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, kTop};
            }); },
       {boolean_fuzz::kZeroArea, boolean_fuzz::kZeroAreaFloat, boolean_fuzz::kSelfTouching}},
      {"triangle flat only in float32",
       [] {
         // The new corner 1e-7 inside the triangle from its edge's middle: more than 1e-9 of the box's
         // diagonal, but float32 rounds it onto the edge.
         return splitTop(kUnion, [](Vec3 a, Vec3 b) {
           const Vec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, kTop};
           const Vec3 across{-(b.y - a.y), b.x - a.x, 0};
           const double length = std::hypot(across.x, across.y);
           return Vec3{mid.x + 1e-7 * across.x / length, mid.y + 1e-7 * across.y / length, kTop};
         });
       },
       {boolean_fuzz::kZeroAreaFloat}},
      {"reply missing a triangle",
       [] { return kUnion; },
       {boolean_fuzz::kOpen},
       [](const Mesh& result) {
         Mesh m = storedAsFloat(result);
         m.triangles.erase(m.triangles.begin() + static_cast<long>(topTriangle(m)));
         return m;
       }},
      {"reply lower by less than a layer of float32's spacing",
       [] { return kUnion; },
       {},
       [](const Mesh& result) { return storedAsFloat(lowered(result, 4e-5)); }},
      {"reply lower by more than a layer of float32's spacing",
       [] { return kUnion; },
       {boolean_fuzz::kVolume},
       [](const Mesh& result) { return storedAsFloat(lowered(result, 4e-4)); }},
      {"two boxes meeting along an edge in one mesh",
       [] {
         // Closed by index and of the union's volume (1,000 + 500): it only touches itself.
         Mesh m = meshOf(Solid::cube({10, 10, 10}).translated({kAt, kAt, kAt}));
         const Mesh other = meshOf(Solid::cube({5, 10, 10}).translated({kAt + 10, kAt + 10, kAt}));
         const auto base = static_cast<std::uint32_t>(m.vertices.size());
         for (const Vec3& p : other.vertices) m.vertices.push_back(p);
         for (const kernel::Triangle& t : other.triangles)
           m.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
         return m;
       },
       {boolean_fuzz::kSelfTouching}},
      {"two boxes crossing in one mesh",
       [] {
         // The first operand and a box moved along every axis, so that their faces cross.
         Mesh m = kOperands[0];
         const Mesh other = meshOf(Solid::cube({10, 10, 10}).translated({kAt + 5, kAt + 5, kAt + 5}));
         const auto base = static_cast<std::uint32_t>(m.vertices.size());
         for (const Vec3& p : other.vertices) m.vertices.push_back(p);
         for (const kernel::Triangle& t : other.triangles)
           m.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
         return m;
       },
       {boolean_fuzz::kSelfCrossing, boolean_fuzz::kVolume}},
      {"wrong volume",
       [] {
         return meshOf(Solid::cube({15, 10, 10.001}));
       },
       {boolean_fuzz::kVolume}},
      {"turned inside out",
       [] {
         Mesh m = kUnion;
         for (kernel::Triangle& t : m.triangles) std::swap(t[0], t[1]);
         return m;
       },
       {boolean_fuzz::kVolume}},
  };
  for (const BrokenResult& row : table) {
    const Mesh result = row.result();
    EXPECT_EQ(kindsOf(boolean_fuzz::checkResult(kOperands, Op::Union, result, row.reply(result))), row.expected)
        << row.name;
  }
}

TEST(BooleanFuzzChecks, ThinPartsWithinTheToleranceMayVanish) {
  // A minus its copy moved: the exact result is a wall as thick as the move, at x = 0 or (moved back) at
  // x = 10, where float32's spacing is 9.5e-7.
  struct Row {
    const char* name;
    double move;
    Mesh result, reply;
    std::vector<std::string> expected;
  };
  const auto wall = [](double move) {
    const double thickness = std::abs(move);
    return meshOf(Solid::cube({thickness, 10, 10}).translated({move > 0 ? 0 : 10 - thickness, 0, 0}));
  };
  const std::vector<Row> table{
      {"under the tolerance, gone", 1e-12, Mesh{}, Mesh{}, {}},
      {"thicker than the tolerance, gone", 1e-6, Mesh{}, Mesh{}, {boolean_fuzz::kVolume}},
      {"thinner than float32's spacing, gone from the reply", -2.5e-7, wall(-2.5e-7), Mesh{}, {}},
      {"thicker than float32's spacing, gone from the reply", -1e-4, wall(-1e-4), Mesh{}, {boolean_fuzz::kVolume}},
  };
  const Mesh a = meshOf(Solid::cube({10, 10, 10}));
  for (const Row& row : table) {
    const Mesh b = meshOf(Solid::cube({10, 10, 10}).translated({row.move, 0, 0}));
    EXPECT_EQ(kindsOf(boolean_fuzz::checkResult({a, b}, Op::Difference, row.result, row.reply)), row.expected)
        << row.name;
  }
}

}  // namespace
