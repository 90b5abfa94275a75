// Removal of degenerate triangles: meshes given slivers, short edges and needles come back closed,
// oriented and manifold, with their volume and face numbers, and without triangles of no height.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "families/families.h"
#include "kernel.h"
#include "kernel/boolean/boolean.h"

namespace {

using kernel::Affine;
using kernel::Solid;
using kernel::Triangle;
using kernel::Vec3;
using kernel::boolean::Mesh;

constexpr double kEpsilon = 1e-6;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }

Mesh meshOf(const Solid& s) {
  Mesh m{s.vertices(), s.triangles(), {}};
  m.face = kernel::boolean::flatFaces(m.vertices, m.triangles, {}, 1e-9);
  return m;
}

double volume(const Mesh& m) {
  double v = 0;
  for (const Triangle& t : m.triangles) {
    v += dot(m.vertices[t[0]], cross(m.vertices[t[1]], m.vertices[t[2]])) / 6;
  }
  return v;
}

double height(const Mesh& m, const Triangle& t) {
  double longest = 0;
  for (int k = 0; k < 3; ++k) longest = std::max(longest, length(sub(m.vertices[t[(k + 1) % 3]], m.vertices[t[k]])));
  const Vec3 a = m.vertices[t[0]];
  return length(cross(sub(m.vertices[t[1]], a), sub(m.vertices[t[2]], a))) / longest;
}

// The corners as float32 holds them (through memory: the compiler may fold a conversion there and back).
std::vector<Vec3> asFloat(const std::vector<Vec3>& vertices) {
  std::vector<Vec3> out;
  for (const Vec3& p : vertices) {
    volatile float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
    out.push_back({x, y, z});
  }
  return out;
}

// Triangles lower than 1e-9 of the box diagonal over their longest side, in doubles or in float32.
std::size_t zeroArea(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles, bool in_float) {
  const std::vector<Vec3> v = in_float ? asFloat(vertices) : vertices;
  Vec3 lo = v.front(), hi = v.front();
  for (const Vec3& p : v) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const Mesh m{v, triangles, {}};
  return static_cast<std::size_t>(std::count_if(triangles.begin(), triangles.end(), [&](const Triangle& t) {
    return !(height(m, t) >= 1e-9 * length(sub(hi, lo)));
  }));
}

std::uint32_t addVertex(Mesh& m, Vec3 p) {
  m.vertices.push_back(p);
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Splits triangle t at a new point q: three triangles round q in t's face.
void splitAt(Mesh& m, std::size_t t, Vec3 q) {
  const Triangle old = m.triangles[t];
  const std::uint32_t i = addVertex(m, q);
  m.triangles[t] = {old[0], old[1], i};
  m.triangles.push_back({old[1], old[2], i});
  m.triangles.push_back({old[2], old[0], i});
  m.face.push_back(m.face[t]);
  m.face.push_back(m.face[t]);
}

// A point inside triangle t at `distance` from its corner k.
Vec3 nearCorner(const Mesh& m, std::size_t t, int k, double distance) {
  const Triangle& tri = m.triangles[t];
  const Vec3 a = m.vertices[tri[k]];
  const Vec3 centre = scale(add(add(m.vertices[tri[0]], m.vertices[tri[1]]), m.vertices[tri[2]]), 1.0 / 3);
  const Vec3 towards = sub(centre, a);
  return add(a, scale(towards, distance / length(towards)));
}

// A point inside triangle t at `distance` from the middle of its side from corner k.
Vec3 nearSide(const Mesh& m, std::size_t t, int k, double distance) {
  const Triangle& tri = m.triangles[t];
  const Vec3 mid = scale(add(m.vertices[tri[k]], m.vertices[tri[(k + 1) % 3]]), 0.5);
  const Vec3 towards = sub(m.vertices[tri[(k + 2) % 3]], mid);
  return add(mid, scale(towards, distance / length(towards)));
}

// Puts a point p on the side from corner k of t, splitting t in two and filling the gap to the triangle
// across that side with a sliver (a T-junction mended the way a boolean's seams may be).
void sliverOnSide(Mesh& m, std::size_t t, int k, double offset, double along = 0.5) {
  const Triangle old = m.triangles[t];
  const std::uint32_t a = old[k], b = old[(k + 1) % 3], c = old[(k + 2) % 3];
  const Vec3 mid = add(m.vertices[a], scale(sub(m.vertices[b], m.vertices[a]), along));
  const Vec3 towards = sub(m.vertices[c], mid);
  const std::uint32_t p = addVertex(m, add(mid, scale(towards, offset / length(towards))));
  m.triangles[t] = {a, p, c};
  m.triangles.push_back({p, b, c});
  m.triangles.push_back({a, b, p});
  m.face.push_back(m.face[t]);
  m.face.push_back(m.face[t]);
}

// Puts slivers on both sides of the side from corner k of t, `offset` inside their triangles, at `along` and
// `across` of the way along it, as each triangle runs it.
void sliversOnBothSides(Mesh& m, std::size_t t, int k, double offset = 0, double along = 0.3, double across = 0.6) {
  const std::uint32_t a = m.triangles[t][k], b = m.triangles[t][(k + 1) % 3];
  sliverOnSide(m, t, k, offset, along);
  for (std::size_t u = 0; u < m.triangles.size(); ++u) {
    for (int j = 0; j < 3; ++j) {
      if (m.triangles[u][j] == b && m.triangles[u][(j + 1) % 3] == a) return sliverOnSide(m, u, j, offset, across);
    }
  }
}

// The side of t (corner k) that is a crease between two faces of the mesh, or a diagonal within one.
int sideOf(const Mesh& m, std::size_t t, bool crease) {
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t a = m.triangles[t][k], b = m.triangles[t][(k + 1) % 3];
    for (std::size_t u = 0; u < m.triangles.size(); ++u) {
      const Triangle& x = m.triangles[u];
      for (int j = 0; j < 3; ++j) {
        if (x[j] == b && x[(j + 1) % 3] == a && (m.face[u] != m.face[t]) == crease) return k;
      }
    }
  }
  return -1;
}

void expectSound(const Mesh& m, const std::set<std::uint32_t>& faces, double volume_before) {
  ASSERT_EQ(m.face.size(), m.triangles.size());
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  std::vector<char> used(m.vertices.size(), 0);
  for (const Triangle& t : m.triangles) {
    EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]);
    for (int k = 0; k < 3; ++k) {
      ++directed[{t[k], t[(k + 1) % 3]}];
      ASSERT_LT(t[k], m.vertices.size());
      used[t[k]] = 1;
    }
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << "edge used twice: " << edge.first << "->" << edge.second;
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "->" << edge.second;
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0) << "unused vertices";
  for (std::uint32_t f : m.face) EXPECT_TRUE(faces.count(f)) << "face " << f;
  // Each face stays flat: its corners lie in the plane of its largest triangle.
  std::map<std::uint32_t, std::size_t> largest;
  const auto area = [&](std::size_t t) {
    const Triangle& x = m.triangles[t];
    return length(cross(sub(m.vertices[x[1]], m.vertices[x[0]]), sub(m.vertices[x[2]], m.vertices[x[0]])));
  };
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    const auto [it, fresh] = largest.emplace(m.face[t], t);
    if (!fresh && area(t) > area(it->second)) it->second = t;
  }
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    const Triangle& r = m.triangles[largest[m.face[t]]];
    const Vec3 o = m.vertices[r[0]];
    const Vec3 n = cross(sub(m.vertices[r[1]], o), sub(m.vertices[r[2]], o));
    if (length(n) == 0) continue;  // a face of no area has no plane
    for (std::uint32_t i : m.triangles[t]) {
      EXPECT_LT(std::abs(dot(sub(m.vertices[i], o), n)) / length(n), 1e-6) << "face " << m.face[t] << " bent";
    }
  }
  EXPECT_NEAR(volume(m), volume_before, 1e-9 * std::abs(volume_before) + 1e-12);
}

// Triangles lower than kEpsilon over their longest side.
std::ptrdiff_t degenerate(const Mesh& m) {
  return std::count_if(m.triangles.begin(), m.triangles.end(),
                       [&](const Triangle& t) { return height(m, t) < kEpsilon; });
}

struct Case {
  std::string name;
  std::function<void(Mesh&)> damage;
  std::size_t max_vertices = 9;  // a cube's eight corners and a point left on a side
};

// Every triangle of `after` not in `before` (by its corners' places) has a corner at one of `corners`.
void expectChangedOnlyAt(const Mesh& before, const Mesh& after, const std::vector<Vec3>& corners) {
  using Place = std::array<double, 3>;
  const auto place = [](Vec3 p) { return Place{p.x, p.y, p.z}; };
  const auto placesOf = [&](const Mesh& m, const Triangle& t) {
    std::array<Place, 3> p{place(m.vertices[t[0]]), place(m.vertices[t[1]]), place(m.vertices[t[2]])};
    std::sort(p.begin(), p.end());
    return p;
  };
  std::set<std::array<Place, 3>> kept;
  for (const Triangle& t : before.triangles) kept.insert(placesOf(before, t));
  std::set<Place> at;
  for (Vec3 p : corners) at.insert(place(p));
  for (const Triangle& t : after.triangles) {
    if (kept.count(placesOf(after, t))) continue;
    EXPECT_TRUE(at.count(place(after.vertices[t[0]])) || at.count(place(after.vertices[t[1]])) ||
                at.count(place(after.vertices[t[2]])));
  }
}

TEST(RemoveDegenerates, MendsDamagedMeshes) {
  const std::vector<Case> cases{
      {"short_edges_at_a_corner", [](Mesh& m) { splitAt(m, 0, nearCorner(m, 0, 0, 1e-9)); }},
      {"needle_with_short_side_in_every_face",
       [](Mesh& m) {
         for (std::size_t t = 0; t < 12; t += 2) splitAt(m, t, nearCorner(m, t, 1, 1e-8));
       }},
      {"cap_on_a_diagonal", [](Mesh& m) { splitAt(m, 2, nearSide(m, 2, sideOf(m, 2, false), 1e-9)); }},
      {"cap_on_a_crease", [](Mesh& m) { splitAt(m, 2, nearSide(m, 2, sideOf(m, 2, true), 1e-9)); }},
      {"zero_area_sliver_on_a_crease", [](Mesh& m) { sliverOnSide(m, 4, sideOf(m, 4, true), 0); }},
      {"zero_area_sliver_on_a_diagonal", [](Mesh& m) { sliverOnSide(m, 4, sideOf(m, 4, false), 0); }},
      {"sliver_slightly_inside", [](Mesh& m) { sliverOnSide(m, 7, sideOf(m, 7, true), 1e-9); }},
      {"slivers_on_both_sides_of_a_diagonal", [](Mesh& m) { sliversOnBothSides(m, 3, sideOf(m, 3, false)); }, 10},
      {"slivers_on_both_sides_of_a_crease", [](Mesh& m) { sliversOnBothSides(m, 3, sideOf(m, 3, true)); }, 10},
      // A ridge lower than epsilon along a crease: its two slivers stand once flipped.
      {"ridge_lower_than_epsilon_on_a_crease",
       [](Mesh& m) { sliversOnBothSides(m, 3, sideOf(m, 3, true), 0.9 * kEpsilon, 0.5, 0.5); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m = meshOf(Solid::cube({2, 3, 4}));
    const std::set<std::uint32_t> faces(m.face.begin(), m.face.end());
    c.damage(m);
    const double before = volume(m);
    ASSERT_GT(degenerate(m), 0);
    const Mesh damaged = m;
    const std::vector<Vec3> toMend = kernel::boolean::cornersToMend(m, kEpsilon, false);
    kernel::boolean::removeDegenerates(m, kEpsilon);
    expectChangedOnlyAt(damaged, m, toMend);
    expectSound(m, faces, before);
    EXPECT_EQ(degenerate(m), 0);
    // Points too close to a corner are gone.
    EXPECT_LE(m.vertices.size(), c.max_vertices);
  }
}

// A prism on a diamond with a notch of width w cut from its top corner down to s above its middle. The top
// face holds the cap from the right corner to the notch's floor, whose flip leaves a cap on the left corner:
// only a triangulation with the bottom corner, laid anew, holds no triangle of no area. The bottom is sound.
Mesh notchedPrism(double w, double s) {
  const std::vector<std::array<double, 2>> outline{{1, 0}, {w, 1 - w}, {w, s}, {0, s}, {0, 1}, {-1, 0}, {0, -1}};
  const auto n = static_cast<std::uint32_t>(outline.size());
  Mesh m;
  for (double z : {1.0, 0.0}) {
    for (const auto& [x, y] : outline) m.vertices.push_back({x, y, z});
  }
  const auto add = [&](Triangle t, std::uint32_t face) {
    m.triangles.push_back(t);
    m.face.push_back(face);
  };
  for (const Triangle& t : std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}, {0, 3, 5}, {3, 4, 5}, {0, 5, 6}}) add(t, 0);
  for (const Triangle& t : std::vector<Triangle>{{0, 1, 2}, {3, 4, 5}, {3, 5, 6}, {2, 3, 6}, {0, 2, 6}}) {
    add({n + t[0], n + t[2], n + t[1]}, 1);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = (i + 1) % n;
    add({n + i, n + j, j}, 2 + i);
    add({n + i, j, i}, 2 + i);
  }
  return m;
}

TEST(RemoveDegenerates, LaysAFaceAnewWhereNoFlipMendsItsCap) {
  Mesh m = notchedPrism(20 * kEpsilon, 20 * kEpsilon);
  const std::set<std::uint32_t> faces(m.face.begin(), m.face.end());
  const double before = volume(m);
  ASSERT_EQ(degenerate(m), 1);
  const Mesh damaged = m;
  const std::vector<Vec3> toMend = kernel::boolean::cornersToMend(m, kEpsilon, false);
  EXPECT_FALSE(kernel::boolean::removeDegenerates(m, kEpsilon));
  expectChangedOnlyAt(damaged, m, toMend);
  expectSound(m, faces, before);
  EXPECT_EQ(degenerate(m), 0);
  EXPECT_EQ(m.vertices.size(), damaged.vertices.size());
}

TEST(RemoveDegenerates, ManyDefectsOnASphere) {
  Mesh m = meshOf(Solid::sphere(10, 32));
  const std::set<std::uint32_t> faces(m.face.begin(), m.face.end());
  std::mt19937 rng(5);
  const std::size_t original = m.triangles.size();
  for (std::size_t t = 0; t < original; t += 3) {
    const int k = static_cast<int>(rng() % 3);
    switch (rng() % 3) {
      case 0: splitAt(m, t, nearCorner(m, t, k, 1e-9)); break;
      case 1: splitAt(m, t, nearSide(m, t, k, 1e-9)); break;
      default: sliverOnSide(m, t, k, 0); break;
    }
  }
  const double before = volume(m);
  kernel::boolean::removeDegenerates(m, kEpsilon);
  expectSound(m, faces, before);
  for (const Triangle& t : m.triangles) EXPECT_GE(height(m, t), kEpsilon);
}

TEST(RemoveDegenerates, NeverBreaksTheSurface) {
  struct Closed {
    std::string name;
    Mesh mesh;
    std::size_t triangles_after;
    double volume_after;
  };
  const double h = 1e-9;
  // A double pyramid over a triangle whose base side x-y is short: x and y share the third base corner as
  // well as the apexes, so collapsing x-y would join two sides into one edge of four triangles. Over a
  // sliver, the whole is a flat part.
  const Mesh bipyramid{{{0, 0, 0}, {h, 0, 0}, {0.5, 1, 0}, {0.2, 0.3, 1}, {0.2, 0.3, -1}},
                       {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}},
                       {0, 1, 2, 3, 4, 5}};
  // The same joint between a roof of two ridges (corners 3 and 4) that holds a volume and a pyramid as thin
  // as the sliver, which goes.
  const Mesh roofed{{{0, 0, 0}, {h, 0, 0}, {0.5, 1, 0}, {0.2, 0.3, 1}, {0.8, 0.2, 1}, {0.3, 0.5, -1}},
                    {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 3, 4}, {2, 0, 3}, {1, 0, 5}, {2, 1, 5}, {0, 2, 5}},
                    {0, 1, 2, 3, 4, 5, 6, 7}};
  // A tetrahedron with one short edge: a collapse would leave two triangles back to back.
  const Mesh tetrahedron{{{0, 0, 0}, {h, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}},
                         {0, 1, 2, 3}};
  // Two flat triangles back to back beside a cube, and a tetrahedron flattened onto a line by rounding.
  Mesh folded = meshOf(Solid::cube({1, 1, 1}));
  folded.vertices.insert(folded.vertices.end(), {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
  folded.triangles.insert(folded.triangles.end(), {{8, 9, 10}, {8, 10, 9}});
  folded.face.insert(folded.face.end(), {6, 7});
  Mesh needle = meshOf(Solid::cube({1, 1, 1}));
  needle.vertices.insert(needle.vertices.end(), {{3, 0, 0}, {4, 1e-16, 0}, {5, 0, 1e-16}, {6, 0, 0}});
  needle.triangles.insert(needle.triangles.end(), {{8, 9, 10}, {8, 11, 9}, {9, 11, 10}, {8, 10, 11}});
  needle.face.insert(needle.face.end(), {6, 7, 8, 9});
  const double cube = 1, roof = 0.65 / 6;
  for (const Closed& c : std::vector<Closed>{{"bipyramid", bipyramid, 0, 0},
                                             {"roofed", roofed, 4, roof},
                                             {"tetrahedron", tetrahedron, 0, 0},
                                             {"folded", folded, 12, cube},
                                             {"needle", needle, 12, cube}}) {
    SCOPED_TRACE(c.name);
    Mesh m = c.mesh;
    kernel::boolean::removeDegenerates(m, kEpsilon);
    EXPECT_EQ(m.triangles.size(), c.triangles_after);
    const std::set<std::uint32_t> faces(c.mesh.face.begin(), c.mesh.face.end());
    expectSound(m, faces, c.volume_after);
  }
}

TEST(RemoveDegenerates, SoundMeshStaysAsItIs) {
  Mesh m = meshOf(Solid::cylinder(5, 2, 2, 48));
  const Mesh before = m;
  kernel::boolean::removeDegenerates(m, kEpsilon);
  EXPECT_EQ(m.triangles, before.triangles);
  EXPECT_EQ(m.face, before.face);
  EXPECT_EQ(m.vertices.size(), before.vertices.size());
}

// Points closer to a corner or a side than float32's spacing, but not within epsilon: sound in doubles,
// flat once the corners are rounded as a reply carries them.
TEST(RemoveDegenerates, MendsWhatFloat32RoundingFlattens) {
  constexpr double kNear = 3e-8;  // under half of float32's spacing at the cube's corners
  const std::vector<Case> cases = {
      {"point beside a corner", [](Mesh& m) { splitAt(m, 0, nearCorner(m, 0, 1, kNear)); }, 8},
      {"point beside a diagonal", [](Mesh& m) { splitAt(m, 0, nearSide(m, 0, sideOf(m, 0, false), kNear)); }},
      {"points beside every corner",
       [](Mesh& m) {
         for (std::size_t t = 0; t < 12; ++t) splitAt(m, t, nearCorner(m, t, static_cast<int>(t % 3), kNear));
       },
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Away from the origin, where float32's spacing is coarser than the points' distances.
    Mesh m = meshOf(Solid::cube({2, 3, 4}).translated({1, 1, 1}));
    const std::set<std::uint32_t> faces(m.face.begin(), m.face.end());
    c.damage(m);
    const double before = volume(m);
    ASSERT_EQ(zeroArea(m.vertices, m.triangles, false), 0u);
    ASSERT_GT(zeroArea(m.vertices, m.triangles, true), 0u);
    const Mesh damaged = m;
    const std::vector<Vec3> toMend = kernel::boolean::cornersToMend(m, 1e-9 * length({2, 3, 4}), true);
    EXPECT_TRUE(kernel::boolean::cornersToMend(m, 1e-9 * length({2, 3, 4}), false).empty());
    kernel::boolean::removeDegenerates(m, 1e-9 * length({2, 3, 4}), true);
    expectChangedOnlyAt(damaged, m, toMend);
    expectSound(m, faces, before);
    EXPECT_EQ(zeroArea(m.vertices, m.triangles, true), 0u);
    EXPECT_LE(m.vertices.size(), c.max_vertices);
  }
}

// The triangles of no area in the solid's reply, whose corners are float32.
std::size_t zeroAreaInReply(const Solid& s) {
  const kernel::MeshGL reply = s.mesh();
  std::vector<Vec3> corners;
  for (std::size_t i = 0; i + 2 < reply.vertProperties.size(); i += 3) {
    corners.push_back({reply.vertProperties[i], reply.vertProperties[i + 1], reply.vertProperties[i + 2]});
  }
  std::vector<Triangle> triangles;
  for (std::size_t i = 0; i + 2 < reply.triVerts.size(); i += 3) {
    triangles.push_back({reply.triVerts[i], reply.triVerts[i + 1], reply.triVerts[i + 2]});
  }
  EXPECT_FALSE(triangles.empty());
  return zeroArea(corners, triangles, false);
}

// The reply's own rounding: a solid holding such points is sent without triangles of no area.
TEST(RemoveDegenerates, ReplyHasNoTriangleFlattenedByFloat32) {
  Mesh m = meshOf(Solid::cube({2, 3, 4}).translated({1, 1, 1}));
  for (std::size_t t = 0; t < 12; ++t) splitAt(m, t, nearCorner(m, t, static_cast<int>(t % 3), 3e-8));
  EXPECT_EQ(zeroAreaInReply(Solid::fromMesh(m.vertices, m.triangles)), 0u);
}

// A triangular prism less a box standing a little more than epsilon off its base: its sloping face keeps a strip
// that thin below the box, between the base's long side and the box's corners, which no triangulation of its
// corners holds without a triangle of no area. That side is split below a corner, and the cap flipped onto it.
TEST(RemoveDegenerates, SplitsALongSideWhereNoFlipMendsACap) {
  const double off = 3.6348510651715461e-08, depth = 9.0090496686309116, height = 12.36222051127703;
  const Solid result = pipeline::ramuTriangle3D(20, 20, depth, 0)
                           .difference(Solid::cube({10, 20, height}).translated({off, off, off}));
  ASSERT_FALSE(result.isEmpty());
  EXPECT_EQ(zeroArea(result.vertices(), result.triangles(), false), 0u);
  EXPECT_EQ(zeroAreaInReply(result), 0u);
  const Mesh m = meshOf(result);
  expectSound(m, std::set<std::uint32_t>(m.face.begin(), m.face.end()), volume(m));
  // The strip stays (its volume, 6e-6, is more than the tolerance): the box takes a 10 by height rectangle but
  // for the corner beyond the sloping face, from the prism's depth less the strip.
  const double cut = height - 10 + 2 * off;
  EXPECT_NEAR(result.volume(), 200 * depth - (depth - off) * (10 * height - cut * cut / 2), 1e-9 * 200 * depth);
}

// Booleans of a solid and its copy moved or turned by less than float32's spacing: no triangle of no area in
// doubles nor in the reply, closed, and the volume kept where it is known (what is thinner than the tolerance
// may vanish).
TEST(RemoveDegenerates, BooleansOfNearCopiesHaveNoFlatTriangles) {
  struct Near {
    std::string name;
    Solid result;
    double volume;  // NaN: not checked
    double may_vanish = 0;
  };
  const Solid wide = Solid::cube({5, 10, 10});
  const double dy = 4.0584188840029462e-08;
  const Vec3 size{5.3456680074600635, 6.5893461327805376, 7.6668869689041159};
  const Solid odd = Solid::cube(size);
  const double d = 8.3891237652972798e-09;
  const double surface = 2 * (size.x * size.y + size.y * size.z + size.z * size.x);
  const Solid prism = Solid::extrude(kernel::Profile::polygon({{0, 0}, {7, 1}, {2, 6}}), 20);
  // The union of copies of a solid moved off the axis, each turned a little further about it.
  const auto fan = [](const Solid& solid, double x, int copies, double step) {
    std::vector<Solid> turned;
    for (int k = 0; k < copies; ++k) {
      turned.push_back(solid.translated({x, 0, 0}).transformed(Affine::rotationXYZ(0, 0, k * step)));
    }
    return Solid::unionAll(turned);
  };
  const Solid wedge = Solid::cylinder(5.9374720246617336, 2.5, 2.5, 3);
  const Solid hexagon = Solid::cylinder(17.898838773928357, 10, 10, 6);
  const Solid box = Solid::cube({9.273989307524575, 6.1452460594400407, 5});
  const Solid ball = Solid::sphere(6.5178952721872854, 12);
  const Solid cone = Solid::cylinder(7.7731757634577487, 6.6470478007434597, 0, 24);
  const double e = 1.3343834442903291e-08;
  const Solid torus = pipeline::ramuTorus(10, 1.7906559714037225, 8);
  const std::vector<Near> cases = {
      {"cube and its copy moved", wide.unite(wide.translated({0, dy, 0})), 5 * 10 * (10 + dy)},
      {"cube less its copy moved", odd.difference(odd.translated({d, d, 0})),
       size.x * size.y * size.z - (size.x - d) * (size.y - d) * size.z, 1e-9 * length(size) * 2 * surface},
      {"prism less its copy turned", prism.difference(prism.transformed(Affine::rotationXYZ(0, 0, 4.2317e-6))),
       std::nan("")},
      {"three-sided prisms turned by steps", fan(wedge, 14.008191943752752, 4, 1.4227309807084701e-06), std::nan("")},
      {"six-sided prisms turned by steps", fan(hexagon, 19.5090376789157, 3, 1.5821422017255731e-07), std::nan("")},
      {"boxes turned by steps", fan(box, 6.484971473811628, 9, 3.0705799415037024e-07), std::nan("")},
      // Apart from the prism, so the union is the two side by side, judged against the size of both.
      {"boxes turned by steps beside a prism",
       Solid::extrude(kernel::Profile::polygon({{0, 0}, {5, 0}, {0, 20}}), 5.7872174297697176)
           .unite(fan(box, 6.484971473811628, 9, 3.0705799415037024e-07)),
       std::nan("")},
      // Sides of the copies' sheets meet an edge of the union out of turn about it.
      {"cones turned by steps about their axis", fan(cone, 0, 8, 3.9697918726415296e-07), std::nan("")},
      {"ball less its copy moved", ball.difference(ball.translated({e, 0, e})), std::nan("")},
      // Caps on both sides of a crease, their far corners as near to one another as float32's spacing.
      {"torus and its copy turned about a slanted axis",
       torus.unite(torus.transformed(Affine::rotationXYZ(0, 0.0025150498816398684, 0.0025150498816398684))),
       std::nan("")},
  };
  for (const Near& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::isnan(c.volume)) {
      EXPECT_NEAR(c.result.volume(), c.volume, 1e-9 * c.volume + c.may_vanish);
    }
    if (c.result.isEmpty()) continue;
    EXPECT_EQ(zeroArea(c.result.vertices(), c.result.triangles(), false), 0u);
    EXPECT_EQ(zeroAreaInReply(c.result), 0u);
    const Mesh m = meshOf(c.result);
    expectSound(m, std::set<std::uint32_t>(m.face.begin(), m.face.end()), volume(m));
  }
}

// Booleans of a solid and its copy moved or turned a little, where the result's surface touches itself along
// an edge or at a corner: the triangles of no area that join the two sheets there go, the sheets are split
// apart at the shared corners, and the result stays closed and manifold.
TEST(RemoveDegenerates, SplitsSheetsThatTouchInsteadOfKeepingFlatTriangles) {
  struct Touching {
    std::string name;
    Solid result;
  };
  const Solid square = Solid::cylinder(8.353422725544954, 10, 10, 4);
  const double by = 8.8409915141284388e-07;
  const Solid prism = Solid::extrude(kernel::Profile::polygon({{0, 0}, {6.6378107943890505, 0}, {0, 10}}), 14.748579219762817);
  const double turn = 0.00041570243982980631;
  const Solid ball = Solid::sphere(10, 16);
  const std::vector<Touching> cases = {
      {"square prism less its copy moved", square.difference(square.translated({by, by, by}))},
      {"prism less its copy turned", prism.difference(prism.transformed(Affine::rotationXYZ(0, turn, turn)))},
      {"ball less its copy moved", ball.difference(ball.translated({2.0080308913166744e-09, 0, 0}))},
  };
  for (const Touching& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result.isEmpty());
    EXPECT_EQ(zeroArea(c.result.vertices(), c.result.triangles(), false), 0u);
    EXPECT_EQ(zeroAreaInReply(c.result), 0u);
    const Mesh m = meshOf(c.result);
    expectSound(m, std::set<std::uint32_t>(m.face.begin(), m.face.end()), volume(m));
  }
}

}  // namespace
