// The mesh boolean in doubles against CGAL's exact corefinement: volumes agree, results are closed and
// oriented, and the crossings it finds are consistent with one another, on a table of coincident,
// touching and coplanar configurations and on random ones.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "boolean_oracle.h"
#include "kernel.h"
#include "kernel/boolean/boolean.h"
#include "kernel/boolean/topology.h"
#include "kernel/boolean/vec3.h"

namespace {

using kernel::Affine;
using kernel::Solid;
using kernel::Vec3;
using kernel::boolean::Mesh;
using kernel::boolean::Op;

Mesh meshOf(const Solid& s) {
  Mesh m{s.vertices(), s.triangles(), {}};
  m.face = kernel::boolean::flatFaces(m.vertices, m.triangles, {}, 1e-9);
  return m;
}

Solid solidBox(Vec3 min, Vec3 max) {
  return Solid::cube({max.x - min.x, max.y - min.y, max.z - min.z}).translated(min);
}

Mesh box(Vec3 min, Vec3 max) { return meshOf(solidBox(min, max)); }

// A prism along y from y = y0 to y1 over the triangle (x, z) corners given.
Mesh prism(std::vector<kernel::Vec2> xz, double y0, double y1) {
  const Solid s = Solid::extrude(kernel::Profile::polygon(std::move(xz)), y1 - y0);
  return meshOf(s.transformed(Affine::rotationXYZ(90, 0, 0)).translated({0, y1, 0}));
}

Mesh moved(const Mesh& m, const Affine& t) {
  Mesh out = m;
  for (Vec3& p : out.vertices) p = t.apply(p);
  if (t.determinant() < 0) {
    for (kernel::Triangle& tri : out.triangles) std::swap(tri[1], tri[2]);
  }
  return out;
}

double volume(const Mesh& m) {
  return Solid::fromMesh(m.vertices, m.triangles).volume();
}

// Closed and oriented: every directed edge is matched by its reverse as often as it is used. Manifold
// as well: each is used once, and the triangles at each vertex form one fan.
struct Edges {
  bool closed = true;
  bool manifold = true;
};

Edges edgesOf(const Mesh& m) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  Edges out;
  for (const kernel::Triangle& t : m.triangles) {
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) out.manifold = false;
    for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
  }
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    out.closed = out.closed && back != directed.end() && back->second == count;
    out.manifold = out.manifold && count == 1;
  }
  if (!out.closed || !out.manifold) return out;
  // Around each vertex: from the triangle with side (v, w) on to the one with side (w, v), until back.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> from;  // side (v, w) -> the third corner
  std::map<std::uint32_t, int> triangles;
  for (const kernel::Triangle& t : m.triangles) {
    for (int k = 0; k < 3; ++k) {
      from[{t[k], t[(k + 1) % 3]}] = t[(k + 2) % 3];
      ++triangles[t[k]];
    }
  }
  for (const auto& [v, count] : triangles) {
    const auto start = from.lower_bound({v, 0});
    std::uint32_t w = start->first.second;
    int steps = 0;
    do {
      w = from.at({w, v});
      ++steps;
    } while (w != start->first.second && steps <= count);
    out.manifold = out.manifold && steps == count;
  }
  return out;
}

const char* nameOf(Op op) { return op == Op::Union ? "union" : op == Op::Difference ? "difference" : "intersection"; }

// Triangles of no area: none may be left.
int degenerate(const Mesh& m) {
  int count = 0;
  for (const kernel::Triangle& t : m.triangles) {
    const Vec3 p = m.vertices[t[0]], q = m.vertices[t[1]], r = m.vertices[t[2]];
    const Vec3 u{q.x - p.x, q.y - p.y, q.z - p.z}, v{r.x - p.x, r.y - p.y, r.z - p.z};
    const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    count += n.x * n.x + n.y * n.y + n.z * n.z < 1e-20;
  }
  return count;
}

// Closed, manifold, without triangles of no area, and of the volume expected for each operation.
void expectVolumes(const Mesh& a, const Mesh& b, const std::string& name, const std::function<double(Op)>& expectedOf) {
  for (Op op : {Op::Union, Op::Difference, Op::Intersection}) {
    SCOPED_TRACE(name + " " + nameOf(op));
    const Mesh result = kernel::boolean::apply(a, b, op);
    const Edges edges = edgesOf(result);
    EXPECT_TRUE(edges.closed);
    EXPECT_TRUE(edges.manifold);
    EXPECT_EQ(degenerate(result), 0);
    EXPECT_EQ(result.face.size(), result.triangles.size());
    const double expected = expectedOf(op);
    ASSERT_FALSE(std::isnan(expected));
    EXPECT_NEAR(volume(result), expected, 1e-6 * (std::abs(expected) + volume(a)));
  }
}

void expectLikeOracle(const Mesh& a, const Mesh& b, const std::string& name) {
  expectVolumes(a, b, name, [&](Op op) {
    const double expected = boolean_oracle::volume(a, b, op);
    if (!std::isnan(expected)) return expected;
    // Corefinement has no manifold union of solids touching along an edge; their common part it has.
    const double common = boolean_oracle::volume(a, b, Op::Intersection);
    return op == Op::Union ? volume(a) + volume(b) - common : volume(a) - common;
  });
}

// Whether p lies on triangle t of m, within `slack`: near its plane and not outside any of its sides.
bool onTriangle(Vec3 p, const Mesh& m, std::uint32_t t, double slack) {
  using namespace kernel::boolean;
  const Vec3 a = m.vertices[m.triangles[t][0]], b = m.vertices[m.triangles[t][1]], c = m.vertices[m.triangles[t][2]];
  const Vec3 n = cross(b - a, c - a);
  if (std::abs(dot(n, p - a)) > slack * length(n)) return false;
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    if (dot(cross(to - from, p - from), n) < -slack * length(n) * length(to - from)) return false;
  }
  return true;
}

// The crossings' consistency: along every edge the winding number changes by its crossings' signs, between
// two triangles the edges of each entering the other balance those leaving, and each crossing lies on the
// triangle it passes through.
void expectConsistentCrossings(const Mesh& a, const Mesh& b, bool growFirst) {
  const auto x = kernel::boolean::intersect(a, b, growFirst);
  for (const auto& [crossings, other] : {std::pair{&x.edgesOfFirst, &b}, std::pair{&x.edgesOfSecond, &a}}) {
    for (const auto& c : *crossings) {
      EXPECT_TRUE(onTriangle(c.point, *other, c.triangle, 1e-9))
          << "edge " << c.edge[0] << "-" << c.edge[1] << " through triangle " << c.triangle;
    }
  }
  using Key = std::pair<std::uint32_t, std::uint32_t>;
  const auto check = [](const Mesh& m, const std::vector<kernel::boolean::Crossing>& crossings,
                        const std::vector<int>& winding) {
    std::map<Key, int> change;
    for (const auto& c : crossings) change[{c.edge[0], c.edge[1]}] += c.sign;
    for (int w : winding) EXPECT_TRUE(w == 0 || w == 1) << w;
    for (const kernel::Triangle& t : m.triangles) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t p = std::min(t[k], t[(k + 1) % 3]), q = std::max(t[k], t[(k + 1) % 3]);
        const int along = change[Key{p, q}];
        EXPECT_EQ(winding[q], winding[p] + along);
      }
    }
  };
  check(a, x.edgesOfFirst, x.windingOfFirst);
  check(b, x.edgesOfSecond, x.windingOfSecond);
  // Per pair of triangles: the signs of one's edges as it runs them, minus the other's, sum to zero.
  const auto sides = [](const Mesh& m) {
    std::map<Key, std::vector<std::pair<std::uint32_t, int>>> on;
    for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t p = m.triangles[t][k], q = m.triangles[t][(k + 1) % 3];
        on[{std::min(p, q), std::max(p, q)}].push_back({t, p < q ? 1 : -1});
      }
    }
    return on;
  };
  const auto onA = sides(a), onB = sides(b);
  std::map<Key, std::pair<int, int>> balance;  // (sum, count) per (triangle of a, triangle of b)
  for (const auto& c : x.edgesOfFirst) {
    for (const auto& [t, run] : onA.at({c.edge[0], c.edge[1]})) {
      auto& [sum, count] = balance[{t, c.triangle}];
      sum += c.sign * run;
      ++count;
    }
  }
  for (const auto& c : x.edgesOfSecond) {
    for (const auto& [t, run] : onB.at({c.edge[0], c.edge[1]})) {
      auto& [sum, count] = balance[{c.triangle, t}];
      sum -= c.sign * run;
      ++count;
    }
  }
  for (const auto& [pair, b] : balance) {
    EXPECT_EQ(b.first, 0) << pair.first << " " << pair.second;
    EXPECT_EQ(b.second % 2, 0) << pair.first << " " << pair.second;
  }
}

struct Case {
  std::string name;
  Mesh a, b;
};

std::vector<Case> cases() {
  const Mesh cube = box({0, 0, 0}, {2, 2, 2});
  const Mesh cylinder = meshOf(Solid::cylinder(4, 0.5, 0.5, 24).translated({1, 1, -1}));
  const Mesh turned = moved(cube, Affine::rotationXYZ(10, 20, 30));
  const Mesh cone = meshOf(Solid::cylinder(2, 1, 0, 8));
  const Mesh frustum = meshOf(Solid::cylinder(20, 5, 1.5, 16));
  return {
      {"overlapping cubes", cube, box({1, 1, 1}, {3, 3, 3})},
      {"coincident cubes", cube, cube},
      {"cube on a cube's face", cube, box({0, 0, 2}, {2, 2, 4})},
      {"smaller cube on a cube's face", cube, box({0.5, 0.5, 2}, {1.5, 1.5, 3})},
      {"cubes touching along an edge", cube, box({2, 2, 0}, {4, 4, 2})},
      {"cubes touching at a corner", cube, box({2, 2, 2}, {4, 4, 4})},
      {"coplanar overlapping faces", cube, box({1, 1, 0}, {3, 3, 2})},
      {"cube inside sharing faces", cube, box({0, 0, 0}, {1, 2, 2})},
      {"prism edge on a face", cube, prism({{1, 2}, {2, 3}, {0, 3}}, -1, 3)},
      {"prism edge on an edge", cube, prism({{2, 2}, {3, 3}, {1, 3}}, -1, 3)},
      {"prism edge through a face", cube, prism({{1, 1.5}, {2.5, 3}, {-0.5, 3}}, 0.5, 1.5)},
      {"vertex on a face", cube, meshOf(Solid::fromMesh({{1, 1, 2}, {0, 0, 3}, {2, 0, 3}, {1, 2, 3}},
                                                         {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}}))},
      {"cube minus a cylinder through it", cube, cylinder},
      {"sphere and cylinder", meshOf(Solid::sphere(1.2, 24).translated({1, 1, 1})), cylinder},
      {"cylinder and its copy", cylinder, cylinder},
      {"cone and its mirror image on its base", cone, moved(cone, Affine::scaling({1, 1, -1}))},
      // The edges up the two corners on the move's line lie in one upright plane, seen from above on one line.
      {"frustum and its copy moved along two corners' diagonal", frustum,
       moved(frustum, Affine::translation({0.1, 0.1, 0}))},
      {"turned cube and a copy turned a whole turn more", turned,
       moved(cube, Affine::rotationXYZ(370, 380, 390))},
  };
}

TEST(MeshBoolean, AgreesWithExactCorefinementOnCoincidentAndTouchingCases) {
  for (const Case& c : cases()) {
    expectLikeOracle(c.a, c.b, c.name);
    expectLikeOracle(c.b, c.a, c.name + " (swapped)");
  }
}

TEST(MeshBoolean, CrossingsAreConsistent) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    for (bool grow : {true, false}) {
      expectConsistentCrossings(c.a, c.b, grow);
      expectConsistentCrossings(c.b, c.a, grow);
    }
  }
}

// Operands that touch themselves along an edge, as earlier unions leave them: corefinement takes no such
// operand, so their volumes are given.
TEST(MeshBoolean, TakesOperandsTouchingThemselves) {
  // Two wedges, the upper one standing on the lower one's ridge, as a union left them: the ridge is split
  // at its middle on one side only. The second pair's lower wedge is the first pair's upper one.
  const Mesh wedges{
      {{-10, 0, 0}, {0, 0, 0}, {-10, 0, 10}, {-10, 10, 0}, {-10, 10, 10}, {0, 10, 0}, {-10, 5, 10}, {-10, 0, 20},
       {0, 0, 10}, {0, 10, 10}, {-10, 10, 20}},
      {{0, 1, 2}, {3, 4, 5}, {1, 0, 3}, {1, 3, 5}, {3, 0, 2}, {6, 4, 3}, {3, 2, 6}, {4, 2, 1}, {1, 5, 4},
       {7, 8, 9}, {7, 9, 10}, {8, 7, 2}, {9, 4, 10}, {6, 2, 7}, {7, 10, 4}, {4, 6, 7}, {8, 2, 4}, {4, 9, 8}},
      {0, 1, 4, 4, 2, 2, 2, 3, 3, 8, 8, 5, 6, 7, 7, 7, 9, 9}};
  const Mesh upper{
      {{-10, 0, 10}, {0, 0, 10}, {-10, 0, 20}, {-10, 10, 10}, {-10, 10, 20}, {0, 10, 10}, {0, 5, 10}, {10, 0, 10},
       {0, 0, 20}, {10, 10, 10}, {0, 10, 20}},
      {{0, 1, 2}, {3, 4, 5}, {0, 2, 4}, {0, 4, 3}, {4, 2, 1}, {1, 5, 4}, {6, 1, 0}, {0, 3, 5}, {5, 6, 0},
       {7, 8, 1}, {9, 5, 10}, {10, 5, 1}, {1, 8, 10}, {10, 8, 7}, {7, 9, 10}, {7, 1, 6}, {6, 5, 9}, {9, 7, 6}},
      {0, 1, 2, 2, 3, 3, 4, 4, 4, 5, 6, 7, 7, 8, 8, 9, 9, 9}};
  struct Known {
    std::string name;
    Mesh a, b;
    double united, difference, common;
  };
  const std::vector<Known> known = {
      {"wedges on wedges", wedges, upper, 1500, 500, 500},
  };
  for (const Known& c : known) {
    const auto expected = [&](Op op) {
      return op == Op::Union ? c.united : op == Op::Difference ? c.difference : c.common;
    };
    expectVolumes(c.a, c.b, c.name, expected);
    expectVolumes(c.b, c.a, c.name + " (swapped)",
                  [&](Op op) { return op == Op::Difference ? c.united - volume(c.a) : expected(op); });
    for (bool grow : {true, false}) expectConsistentCrossings(c.a, c.b, grow);
  }
  // Spheres touching at their poles, each pair united first: edges of one pair cross the other at corners
  // of its triangles. A point moved into both spheres of a pair is inside twice, so only results are checked.
  const auto sphere = [](double y, double z) { return Solid::sphere(5, 32).translated({-10, y, z}); };
  const double ball = volume(meshOf(sphere(0, 0)));
  expectVolumes(meshOf(sphere(0, 0).unite(sphere(0, 10))), meshOf(sphere(0, 10).unite(sphere(10, 10))),
                "spheres on spheres", [&](Op op) { return op == Op::Union ? 3 * ball : ball; });
  // Hexagonal prisms turned by billionths of a degree (a radial array), united: the union touches itself along edges, its
  // corners there kept apart as copies at one place. Inside a sphere, the copies must stay apart.
  std::vector<Solid> prisms;
  for (int k = 0; k < 7; ++k) {
    prisms.push_back(Solid::cylinder(5, 5, 5, 6).transformed(Affine::rotationXYZ(0, 0, 2.3302404132820542e-08 * k / 6)));
  }
  const Solid united = Solid::unionAll(prisms);
  const Solid turned = Solid::fromMesh(united.vertices(), united.triangles());  // flat faces found afresh
  const Solid around = Solid::sphere(10, 24);
  const std::vector<std::pair<Op, Solid>> results = {
      {Op::Union, around.unite(turned)}, {Op::Difference, around.difference(turned)},
      {Op::Intersection, around.intersection(turned)}};
  for (const auto& [op, result] : results) {
    SCOPED_TRACE(std::string("turned prisms in a sphere ") + nameOf(op));
    const Edges edges = edgesOf(meshOf(result));
    EXPECT_TRUE(edges.closed && edges.manifold);
    const double expected = op == Op::Union ? around.volume() : op == Op::Difference ? around.volume() - turned.volume()
                                                                                       : turned.volume();
    EXPECT_NEAR(result.volume(), expected, 1e-9 * around.volume());
  }
  // Frustums of a radial array over 0.0007 degrees, united four by four: the two halves touch themselves
  // where their copies' edges nearly meet, and only moving the first of them a little closes their union.
  std::vector<Solid> frustums;
  for (int k = 0; k < 8; ++k) {
    frustums.push_back(Solid::cylinder(20, 10, 4.3910112013251945, 12)
                           .transformed(Affine::rotationXYZ(0, 0, 0.00071274372069825374 * k / 9)));
  }
  const Solid low = frustums[0].unite(frustums[1]).unite(frustums[2].unite(frustums[3]));
  const Solid high = frustums[4].unite(frustums[5]).unite(frustums[6].unite(frustums[7]));
  const Solid joined = low.unite(high);
  const Edges joinedEdges = edgesOf(meshOf(joined));
  EXPECT_TRUE(joinedEdges.closed && joinedEdges.manifold) << "frustums of a radial array";
  EXPECT_NEAR(joined.volume(), high.unite(low).volume(), 1e-9 * joined.volume());
}

// Tolerances follow the operands' size, not where they lie: walls far thicker than it stay, far from the origin
// as near it. The volumes expected are those of the boxes' overlaps in the same doubles.
TEST(MeshBoolean, KeepsThinPartsFarFromTheOrigin) {
  const auto overlap = [](Vec3 lo, Vec3 hi) { return (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z); };
  const Vec3 wallLow{1000.000001, 1e-6, 1e-6}, wallHigh{1010.000001, 10.000001, 10.000001};
  const Vec3 tinyLow{1e5 + 5e-5, 1e5, 1e5}, tinyHigh{1e5 + 1.5e-4, 1e5 + 1e-4, 1e5 + 1e-4};
  struct Far {
    std::string name;
    Mesh a, b;
    Op op;
    double expected;
  };
  const std::vector<Far> cases = {
      {"a cube at x = 1000 less its copy moved 1e-6 on each axis", box({1000, 0, 0}, {1010, 10, 10}),
       box(wallLow, wallHigh), Op::Difference, 1000 - overlap(wallLow, {1010, 10, 10})},
      {"overlapping cubes at x = 1e15", box({1e15, 0, 0}, {1e15 + 10, 10, 10}), box({1e15 + 5, 0, 0}, {1e15 + 15, 10, 10}),
       Op::Union, 1500},
      {"overlapping 1e-4 cubes at 1e5", box({1e5, 1e5, 1e5}, {1e5 + 1e-4, 1e5 + 1e-4, 1e5 + 1e-4}),
       box(tinyLow, tinyHigh), Op::Union,
       overlap({1e5, 1e5, 1e5}, {1e5 + 1e-4, 1e5 + 1e-4, 1e5 + 1e-4}) + overlap(tinyLow, tinyHigh) -
           overlap(tinyLow, {1e5 + 1e-4, 1e5 + 1e-4, 1e5 + 1e-4})},
  };
  for (const Far& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh result = kernel::boolean::apply(c.a, c.b, c.op);
    const Edges edges = edgesOf(result);
    EXPECT_TRUE(edges.closed);
    EXPECT_TRUE(edges.manifold);
    EXPECT_NEAR(volume(result), c.expected, 1e-6 * c.expected);
  }
}

TEST(MeshBoolean, JoinsCornersThatRoundingSetApart) {
  // A cone, the same cone turned by three quarter turns (its corners an ulp or so off the first's), and a
  // lying cone cut out of the turned one: the corners of the cut, once from the union and once from the
  // difference, lie an ulp apart.
  const auto cone = [](double x, double z) {
    return Solid::cylinder(10, 5, 0, 32).transformed(Affine::rotationXYZ(x, 0, z)).translated({10, -10, 0});
  };
  const Solid upright = cone(0, 0), turned = cone(0, 270), lying = cone(270, 0);
  const Mesh cones = meshOf(upright.unite(lying).unite(upright.translated({0, 0, 10}).unite(turned)));
  const Mesh hollowed = meshOf(turned.difference(lying));
  expectVolumes(cones, hollowed, "cones and a hollowed cone", [&](Op op) {
    return op == Op::Union ? volume(cones) : op == Op::Difference ? volume(cones) - volume(hollowed) : volume(hollowed);
  });
}

// A result closed along every edge may still meet itself at a corner (two fans of triangles at one vertex):
// that is no manifold either, and is mended before it is handed on. Nine frustums each turned a little
// further than the one before: a union step joins two fans at a corner, or a cut runs within rounding along
// an edge.
TEST(MeshBoolean, GivesEachVertexOneFan) {
  struct Turned {
    double height, bottom, top;
    int segments;
    double degrees;
  };
  const std::vector<Turned> cases = {
      {5, 8.1753778104378103, 6.3732786763061275, 12, 8.1769376410899872e-06},
      {13.888594256457791, 3.3374234442681896, 2.6996117259969292, 24, 1.0539397558905692e-08},
  };
  for (const Turned& c : cases) {
    SCOPED_TRACE(c.degrees);
    std::vector<Solid> frustums;
    for (int i = 0; i < 9; ++i) {
      frustums.push_back(Solid::cylinder(c.height, c.bottom, c.top, c.segments)
                             .transformed(Affine::rotationXYZ(0, 0, i * c.degrees)));
    }
    const Mesh united = meshOf(Solid::unionAll(frustums));
    const Edges edges = edgesOf(united);
    EXPECT_TRUE(edges.closed);
    EXPECT_TRUE(edges.manifold);
    EXPECT_NEAR(volume(united), volume(meshOf(frustums.front())), 1e-6 * volume(united));
  }
}

// Closed, oriented and manifold by index: every directed edge run once and its reverse once, one fan at each
// vertex.
TEST(MeshTopology, IsClosedManifoldOnlyWithEveryEdgeRunOnceEachWayAndOneFanAtEachVertex) {
  using kernel::Triangle;
  std::vector<Vec3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {3, 3, 3}};
  // Cones of 40 sides, more triangles at a vertex than at any of the others: apex 8 at (5, 5, 1), below it one
  // with its base on z = 0, above it its mirror image with its base on z = 2.
  const auto cone = [&](double base) {
    const auto centre = static_cast<std::uint32_t>(corners.size());
    corners.push_back({5, 5, base});
    std::vector<Triangle> out;
    for (std::uint32_t i = 0; i < 40; ++i) {
      corners.push_back({5 + std::cos(i * M_PI / 20), 5 + std::sin(i * M_PI / 20), base});
      const std::uint32_t a = centre + 1 + i, b = centre + 1 + (i + 1) % 40;
      out.push_back(base < 1 ? Triangle{8, a, b} : Triangle{8, b, a});
      out.push_back(base < 1 ? Triangle{centre, b, a} : Triangle{centre, a, b});
    }
    return out;
  };
  corners.push_back({5, 5, 1});
  const std::vector<Triangle> below = cone(0), above = cone(2);
  std::vector<Triangle> coneTurned = below;
  coneTurned[6] = {coneTurned[6][0], coneTurned[6][2], coneTurned[6][1]};
  const std::vector<Triangle> tetrahedron = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  // The same on corners 0, 4, 5 and 6: it shares corner 0 with the first.
  const std::vector<Triangle> atCorner = {{0, 5, 4}, {0, 4, 6}, {4, 5, 6}, {0, 6, 5}};
  const auto with = [](std::vector<Triangle> a, const std::vector<Triangle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Triangle> flipped = tetrahedron, doubled = tetrahedron, open = tetrahedron;
  flipped[2] = {1, 3, 2};
  doubled.push_back(tetrahedron[1]);
  open.pop_back();
  // And on corners 4 to 7, apart from the first.
  const std::vector<Triangle> apart = {{4, 6, 5}, {4, 5, 7}, {5, 6, 7}, {4, 7, 6}};
  const struct {
    const char* name;
    std::vector<Triangle> triangles;
    bool closed;
  } cases[] = {
      {"tetrahedron", tetrahedron, true},
      {"no triangles", {}, true},
      {"one triangle missing", open, false},
      {"one triangle turned round", flipped, false},
      {"one triangle twice", doubled, false},
      {"two tetrahedra touching at a corner", with(tetrahedron, atCorner), false},
      {"two tetrahedra apart", with(tetrahedron, apart), true},
      {"two triangles on the same corners, run both ways", {{1, 2, 3}, {1, 3, 2}}, true},
      {"a cone of 40 sides", below, true},
      {"a cone of 40 sides with one triangle at its apex turned round", coneTurned, false},
      {"two cones of 40 sides touching at their apexes", with(below, above), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kernel::boolean::isClosedManifold(Mesh{corners, c.triangles, {}}), c.closed) << c.name;
  }
}

// An operand with an edge run more often one way than the other has no topology: two triangles missing from
// a tetrahedron leave edges run only once, a triangle twice edges run twice one way. Where an edge is run as
// often each way by more than two triangles, each side is paired with one run the other way.
TEST(MeshTopology, NeedsEveryEdgeRunAsOftenEachWay) {
  using kernel::Triangle;
  const std::vector<Vec3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<Triangle> tetrahedron = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  const std::vector<Triangle> open(tetrahedron.begin(), tetrahedron.end() - 2);
  std::vector<Triangle> doubled = tetrahedron;
  doubled.push_back(tetrahedron[1]);
  EXPECT_THROW(kernel::boolean::topologyOf(Mesh{corners, open, {}}), std::runtime_error);
  EXPECT_THROW(kernel::boolean::topologyOf(Mesh{corners, doubled, {}}), std::runtime_error);
  std::vector<Triangle> twice = tetrahedron;
  twice.insert(twice.end(), tetrahedron.begin(), tetrahedron.end());
  const kernel::boolean::Topology topology = kernel::boolean::topologyOf(Mesh{corners, twice, {}});
  EXPECT_EQ(topology.edges.size(), 12u);
  for (std::uint32_t e = 0; e < topology.edges.size(); ++e) {
    for (const std::uint32_t t : topology.triangleOf[e]) {
      EXPECT_EQ(topology.sides[t][0] == e || topology.sides[t][1] == e || topology.sides[t][2] == e, true);
    }
  }
}

// Spheres centred on the line x = y have meridian edges in one upright plane: seen along z their shadows lie
// on one line, and the perturbation along the vertex normals keeps them there. Those ties decided alike
// whatever the rounding, the volumes are exact and no spheres touch where they do not meet (as at the
// middle of the four, a vertex once split in two).
TEST(MeshBoolean, BreaksTiesOfEdgesInOneUprightPlane) {
  struct Spheres {
    std::string name;
    std::vector<Vec3> centres;
  };
  const std::vector<Spheres> table = {
      {"two spheres on the diagonal", {{14, 14, 1}, {21, 21, 0}}},
      {"four spheres of a grid", {{14, 14, 1}, {21, 14, 2}, {14, 21, 2}, {21, 21, 0}}},
  };
  for (const Spheres& c : table) {
    SCOPED_TRACE(c.name);
    std::vector<Solid> parts;
    std::vector<Mesh> meshes;
    for (const Vec3& centre : c.centres) {
      parts.push_back(Solid::sphere(5, 32).translated(centre));
      meshes.push_back(meshOf(parts.back()));
    }
    const Solid united = Solid::unionAll(parts);
    const double expected = boolean_oracle::volume(meshes, Op::Union);
    EXPECT_NEAR(united.volume(), expected, 1e-9 * expected);
    std::map<std::tuple<double, double, double>, int> at;
    for (const Vec3& p : united.vertices()) ++at[{p.x, p.y, p.z}];
    EXPECT_EQ(at.size(), united.vertices().size()) << "vertices at one place";
    if (meshes.size() == 2) {
      for (Op op : {Op::Difference, Op::Intersection}) {
        SCOPED_TRACE(nameOf(op));
        const double exact = boolean_oracle::volume(meshes[0], meshes[1], op);
        EXPECT_NEAR(volume(kernel::boolean::apply(meshes[0], meshes[1], op)), exact, 1e-9 * volume(meshes[0]));
      }
    }
  }
}

// Two edges a tenth of a millimetre apart, parallel, their shadows along z on one line to an ulp (the corners
// of a torus and a sphere on the plane x = y): where such shadows cross is mostly rounding, and heights taken
// at points that are not side by side once made the upper edge pass below the lower one, through triangles
// it does not meet.
TEST(MeshBoolean, ComparesParallelEdgesWhereTheyLieSideBySide) {
  const auto tetrahedron = [](std::array<Vec3, 4> p) {
    Mesh m{{p.begin(), p.end()}, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}, {}};
    if (volume(m) < 0) {
      for (kernel::Triangle& t : m.triangles) std::swap(t[1], t[2]);
    }
    m.face = kernel::boolean::flatFaces(m.vertices, m.triangles, {}, 1e-9);
    return m;
  };
  const Mesh upper = tetrahedron({{{1.2365874120029949, 1.2365874120029947, -0.44001316218757147},
                                   {1.5477237027971631, 1.5477237027971626, -0.62227258158833598},
                                   {2.1888118513020531, 0, -0.62227258158833598},
                                   {1.6, 1.0, 0.5}}});
  const Mesh lower = tetrahedron({{{-1.0944577835548059, -1.0944577835548055, 0.84219351247892638},
                                   {1.4055422164451945, 1.4055422164451945, -0.62227258158833632},
                                   {0.5, -0.5, -3},
                                   {-1, 2, -2}}});
  expectLikeOracle(upper, lower, "parallel edges");
  expectLikeOracle(lower, upper, "parallel edges, the other way round");
}

// A long bar, thin but far thicker than the tolerance, on a prism's top face and flush with its side: the
// few triangles of the result are one small closed part, whose volume is small next to the square of its
// length but not next to its area. It stays whole.
TEST(MeshBoolean, KeepsALongThinBarOnAFace) {
  const kernel::Profile triangle = kernel::Profile::polygon({{0, 0}, {9.359377926610069, 0}, {0, 7.645539405165772}});
  const Mesh prism = meshOf(Solid::extrude(triangle, 5));
  const Mesh bar = box({5, 0, 5}, {10005, 0.01, 5.02});
  expectVolumes(prism, bar, "bar on a prism", [&](Op op) { return boolean_oracle::volume(prism, bar, op); });
}

// Whether the insides of two triangles in one plane overlap: no side of either parts them.
bool overlapInOnePlane(const Mesh& m, const kernel::Triangle& s, const kernel::Triangle& t) {
  using kernel::boolean::cross;
  using kernel::boolean::dot;
  using kernel::boolean::operator-;
  const Vec3 a = m.vertices[s[0]], n = cross(m.vertices[s[1]] - a, m.vertices[s[2]] - a);
  for (const std::uint32_t v : t) {
    if (dot(n, m.vertices[v] - a) != 0) return false;
  }
  for (const kernel::Triangle* side : {&s, &t}) {
    for (int k = 0; k < 3; ++k) {
      const Vec3 p = m.vertices[(*side)[k]], q = m.vertices[(*side)[(k + 1) % 3]];
      const Vec3 out = cross(q - p, n);
      const auto span = [&](const kernel::Triangle& tri) {
        const double x = dot(out, m.vertices[tri[0]] - p), y = dot(out, m.vertices[tri[1]] - p),
                     z = dot(out, m.vertices[tri[2]] - p);
        return std::pair{std::min({x, y, z}), std::max({x, y, z})};
      };
      const auto [sLow, sHigh] = span(s);
      const auto [tLow, tHigh] = span(t);
      if (sHigh <= tLow || tHigh <= sLow) return false;
    }
  }
  return true;
}

// Pairs of triangles laid over one another in one plane, as a face folded over itself is.
int overlappingPairs(const Mesh& m) {
  int count = 0;
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    for (std::size_t j = i + 1; j < m.triangles.size(); ++j) {
      count += overlapInOnePlane(m, m.triangles[i], m.triangles[j]);
    }
  }
  return count;
}

// Two bars crossing, flush on two sides: where an edge of one passes through a face of the other square to an
// axis, the point has that face's coordinate, not one an ulp off it, so every face of the result stays flat.
TEST(MeshBoolean, PutsCrossingsWithFacesSquareToAnAxisInTheirPlanes) {
  const Mesh crossing = meshOf(solidBox({7, -1, 13}, {8, 28, 14}).unite(solidBox({7, 13, -1}, {8, 14, 28})));
  EXPECT_NEAR(volume(crossing), 57, 1e-12);
  for (const kernel::Triangle& t : crossing.triangles) {
    const Vec3 a = crossing.vertices[t[0]], b = crossing.vertices[t[1]], c = crossing.vertices[t[2]];
    EXPECT_TRUE((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y) || (a.z == b.z && b.z == c.z))
        << "(" << a.x << " " << a.y << " " << a.z << ") (" << b.x << " " << b.y << " " << b.z << ") (" << c.x << " "
        << c.y << " " << c.z << ")";
  }
}

// The top face of a bar is cut across its whole width where two upright bars, flush with its sides, pass
// through it: the holes touch the face's long edges along their sides, and the pieces between them are laid
// each on its own, not as triangles folded over the holes.
TEST(MeshBoolean, LaysAFaceCutAcrossItsWidthInPiecesWithoutFolds) {
  const Solid crossed = solidBox({-1, 7, 13}, {28, 8, 14}).unite(solidBox({4, 7, -1}, {5, 8, 28}));
  const Solid uprights = solidBox({7, 7, -1}, {8, 8, 28}).unite(solidBox({16, 7, -1}, {17, 8, 28}));
  const Mesh joined = meshOf(crossed.unite(uprights));
  const Edges edges = edgesOf(joined);
  EXPECT_TRUE(edges.closed);
  EXPECT_TRUE(edges.manifold);
  EXPECT_EQ(degenerate(joined), 0);
  EXPECT_NEAR(volume(joined), 113, 1e-12);
  EXPECT_EQ(overlappingPairs(joined), 0);
}

// The bars of a Menger sponge of level 3 in a 27 mm cube: for each square of a face, the three bars through its
// middle ninth, then those of its eight outer squares in turn.
void addMengerBars(double u0, double v0, double square, std::vector<Solid>& bars) {
  const double cell = square / 3, u = u0 + cell, v = v0 + cell;
  bars.push_back(Solid::cube({29, cell, cell}).translated({-1, u, v}));
  bars.push_back(Solid::cube({cell, 29, cell}).translated({u, -1, v}));
  bars.push_back(Solid::cube({cell, cell, 29}).translated({u, v, -1}));
  if (cell == 1) return;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i != 1 || j != 1) addMengerBars(u0 + i * cell, v0 + j * cell, cell, bars);
    }
  }
}

// Every bar of each thickness on a grid of the cube, level by level: also those that lie in thicker ones.
std::vector<Solid> mengerBarsOnAGrid() {
  std::vector<Solid> bars;
  for (double cell = 9; cell >= 1; cell /= 3) {
    for (double u = cell; u < 27; u += 3 * cell) {
      for (double v = cell; v < 27; v += 3 * cell) {
        bars.push_back(Solid::cube({29, cell, cell}).translated({-1, u, v}));
        bars.push_back(Solid::cube({cell, 29, cell}).translated({u, -1, v}));
        bars.push_back(Solid::cube({cell, cell, 29}).translated({u, v, -1}));
      }
    }
  }
  return bars;
}

std::vector<Solid> mengerBars() {
  std::vector<Solid> bars;
  addMengerBars(0, 0, 27, bars);
  return bars;
}

// A shuffle that every platform makes alike (std::shuffle's draws differ between libraries).
std::vector<Solid> shuffled(std::vector<Solid> bars, std::uint32_t seed) {
  std::mt19937 draw(seed);
  for (std::size_t i = bars.size(); i > 1; --i) std::swap(bars[i - 1], bars[draw() % i]);
  return bars;
}

// Bars of one size lie face on face and edge on edge, and the edges of a thinner bar run along the inner
// corners of the thicker ones it passes. The union of the cutters is folded by their order, so each order
// meets other coincident faces on the way; the sponge is the same whatever the order.
TEST(MeshBoolean, CutsAMengerSpongeWhateverTheOrderOfItsBars) {
  const auto thickness = [](const Solid& bar) {
    const kernel::Box3 b = bar.bounds();
    return std::min({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
  };
  const std::pair<const char*, std::function<std::vector<Solid>()>> orders[] = {
      {"each square's bars before those of its squares", mengerBars},
      {"level by level, each level in that order",
       [&] {
         std::vector<Solid> bars = mengerBars();
         std::stable_sort(bars.begin(), bars.end(),
                          [&](const Solid& a, const Solid& b) { return thickness(a) > thickness(b); });
         return bars;
       }},
      {"the other way round",
       [] {
         std::vector<Solid> bars = mengerBars();
         std::reverse(bars.begin(), bars.end());
         return bars;
       }},
      {"shuffled (1)", [] { return shuffled(mengerBars(), 1); }},
      {"shuffled (3)", [] { return shuffled(mengerBars(), 3); }},
      {"shuffled (55)", [] { return shuffled(mengerBars(), 55); }},
      {"level by level on a grid", mengerBarsOnAGrid},
  };
  for (const auto& [order, bars] : orders) {
    const Mesh sponge = meshOf(Solid::cube({27, 27, 27}).difference(Solid::unionAll(bars())));
    const Edges edges = edgesOf(sponge);
    EXPECT_TRUE(edges.closed) << order;
    EXPECT_TRUE(edges.manifold) << order;
    EXPECT_EQ(degenerate(sponge), 0) << order;
    EXPECT_NEAR(volume(sponge), 8000, 1e-9 * 8000) << order;
  }
}

// Boxes and cylinders on a coarse grid meet face on face and edge on edge; some are turned.
TEST(MeshBoolean, AgreesWithExactCorefinementOnRandomShapes) {
  std::mt19937 rng(27);
  std::uniform_int_distribution<int> cell(0, 4), size(1, 4), turn(0, 3);
  const auto shape = [&]() {
    const Vec3 at{cell(rng) * 0.5, cell(rng) * 0.5, cell(rng) * 0.5};
    Solid s = turn(rng) == 0 ? Solid::cylinder(size(rng) * 0.5, size(rng) * 0.25, size(rng) * 0.25, 8 + 4 * turn(rng))
                             : Solid::cube({size(rng) * 0.5, size(rng) * 0.5, size(rng) * 0.5});
    const int kind = turn(rng);
    if (kind == 1) s = s.transformed(Affine::rotationXYZ(90 * turn(rng), 90 * turn(rng), 0));
    if (kind == 2) s = s.transformed(Affine::rotationXYZ(15.0 * cell(rng), 7.0 * cell(rng), 0));
    return meshOf(s.translated(at));
  };
  for (int i = 0; i < 60; ++i) {
    const Mesh a = shape(), b = shape();
    expectLikeOracle(a, b, "random pair " + std::to_string(i));
    expectConsistentCrossings(a, b, i % 2 == 0);
  }
}

}  // namespace
