// Triangulation of flat faces: every boundary edge is the side of exactly one triangle, run the same way,
// the inner sides pair up, no vertex is added or left out, and the triangles cover the region once.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/boolean/boolean.h"

namespace {

using kernel::Triangle;
using kernel::Vec2;
using kernel::Vec3;
using kernel::boolean::DirectedEdge;
using Ring = std::vector<Vec2>;

constexpr double kPi = 3.14159265358979323846;

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 unit(Vec3 a) {
  const double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

double ringArea(const Ring& r) {
  double sum = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Vec2 a = r[i], b = r[(i + 1) % r.size()];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum / 2;
}

Ring circle(Vec2 centre, double radius, int n, bool clockwise) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n * (clockwise ? -1 : 1);
    r.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return r;
}

Ring star(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(0.3, 1.0);
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, q = radius(rng);
    r.push_back({q * std::cos(a), q * std::sin(a)});
  }
  return r;
}

// A face drawn in the plane, placed on a steep plane in space; equal points become one vertex.
struct Face {
  std::vector<Vec3> vertices;
  std::vector<DirectedEdge> edges;
  Vec3 normal;
  double area = 0;
};

// Places plane points on the face's plane, one vertex per distinct point.
class Placer {
 public:
  Placer() {
    face_.normal = unit({0.3, -0.9, 0.2});
    u_ = unit(cross({0, 0, 1}, face_.normal));
    v_ = cross(face_.normal, u_);
    // A few unused vertices first, so that the face's numbers are not simply 0..n-1.
    face_.vertices.assign(3, Vec3{99, 99, 99});
  }

  std::uint32_t vertex(Vec2 p) {
    const auto [it, fresh] = index_.try_emplace({p.x, p.y}, static_cast<std::uint32_t>(face_.vertices.size()));
    if (fresh) {
      const Vec3 o{12, -7, 3};
      face_.vertices.push_back({o.x + p.x * u_.x + p.y * v_.x, o.y + p.x * u_.y + p.y * v_.y,
                                o.z + p.x * u_.z + p.y * v_.z});
    }
    return it->second;
  }

  // The face with its edges in shuffled order.
  Face finish(std::vector<DirectedEdge> edges, double area, unsigned seed) {
    std::shuffle(edges.begin(), edges.end(), std::mt19937(seed));
    face_.edges = std::move(edges);
    face_.area = area;
    return face_;
  }

 private:
  Face face_;
  Vec3 u_, v_;
  std::map<std::pair<double, double>, std::uint32_t> index_;
};

Face place(const std::vector<Ring>& rings, unsigned seed) {
  Placer placer;
  std::vector<DirectedEdge> edges;
  double area = 0;
  for (const Ring& r : rings) {
    area += ringArea(r);
    std::vector<std::uint32_t> ids;
    for (const Vec2 p : r) ids.push_back(placer.vertex(p));
    for (std::size_t i = 0; i < ids.size(); ++i) edges.push_back({ids[i], ids[(i + 1) % ids.size()]});
  }
  return placer.finish(std::move(edges), area, seed);
}

// The outline of random cells of a grid: outlines touching at corners, holes, islands in holes and
// collinear points everywhere; the grid's points moved by up to `jitter` as rounding would.
Face gridCells(unsigned seed, double jitter) {
  std::mt19937 rng(seed);
  constexpr int kSize = 12;
  std::bernoulli_distribution filled(0.55);
  std::uniform_real_distribution<double> shift(-jitter, jitter);
  std::vector<char> cells(kSize * kSize);
  for (char& c : cells) c = filled(rng);
  const auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && cells[y * kSize + x]; };
  Placer placer;
  std::map<std::pair<int, int>, std::uint32_t> grid;
  const auto id = [&](int x, int y) {
    const auto it = grid.find({x, y});
    if (it != grid.end()) return it->second;
    return grid[{x, y}] = placer.vertex({x + shift(rng), y + shift(rng)});
  };
  std::vector<DirectedEdge> edges;
  double area = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!at(x, y)) continue;
      area += 1;
      if (!at(x, y - 1)) edges.push_back({id(x, y), id(x + 1, y)});
      if (!at(x + 1, y)) edges.push_back({id(x + 1, y), id(x + 1, y + 1)});
      if (!at(x, y + 1)) edges.push_back({id(x + 1, y + 1), id(x, y + 1)});
      if (!at(x - 1, y)) edges.push_back({id(x, y + 1), id(x, y)});
    }
  }
  return placer.finish(std::move(edges), area, seed);
}

double triangleArea(const Face& f, const Triangle& t) {
  const Vec3 a = f.vertices[t[0]], b = f.vertices[t[1]], c = f.vertices[t[2]];
  return dot(cross(sub(b, a), sub(c, a)), f.normal) / 2;
}

// Checks a triangulation; `overlap_free` when the region is a proper one (no crossing outlines).
void expectCovers(const Face& f, const std::vector<Triangle>& tris, bool overlap_free) {
  std::map<DirectedEdge, int> sides;
  std::set<std::uint32_t> used;
  double signed_sum = 0, absolute_sum = 0;
  for (const Triangle& t : tris) {
    EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[2] != t[0]) << t[0] << " " << t[1] << " " << t[2];
    for (int k = 0; k < 3; ++k) {
      ++sides[{t[k], t[(k + 1) % 3]}];
      used.insert(t[k]);
    }
    const double a = triangleArea(f, t);
    signed_sum += a;
    absolute_sum += std::abs(a);
  }
  std::set<std::uint32_t> expected_vertices;
  for (const DirectedEdge& e : f.edges) {
    EXPECT_EQ(sides[e], 1) << "edge " << e[0] << "->" << e[1];
    expected_vertices.insert(e[0]);
    expected_vertices.insert(e[1]);
  }
  EXPECT_EQ(used, expected_vertices);
  // Sides that are not boundary edges are inner ones: each is met once in each direction.
  const std::set<DirectedEdge> boundary(f.edges.begin(), f.edges.end());
  for (const auto& [side, count] : sides) {
    if (boundary.count(side)) continue;
    const DirectedEdge back{side[1], side[0]};
    const int back_count = boundary.count(back) ? 0 : sides.count(back) ? sides.at(back) : 0;
    EXPECT_EQ(count, back_count) << "inner side " << side[0] << "->" << side[1];
  }
  const double tolerance = 1e-9 * std::max(1.0, std::abs(f.area));
  EXPECT_NEAR(signed_sum, f.area, tolerance);
  if (overlap_free) {
    EXPECT_NEAR(absolute_sum, f.area, tolerance);
  }
}

struct Case {
  std::string name;
  std::vector<Ring> rings;
  bool overlap_free = true;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"square", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}});
  c.push_back({"l_shape", {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}});
  c.push_back({"one_hole", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}});
  {
    Case grid{"grid_of_holes", {{{0, 0}, {7, 0}, {7, 7}, {0, 7}}}};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double x = 1 + 2 * i, y = 1 + 2 * j;
        grid.rings.push_back({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}});
      }
    }
    c.push_back(grid);
  }
  c.push_back({"holes_in_line_with_each_other",
               {{{0, 0}, {10, 0}, {10, 2}, {0, 2}}, circle({2, 1}, 0.5, 8, true), circle({5, 1}, 0.5, 8, true),
                circle({8, 1}, 0.5, 8, true)}});
  c.push_back({"hole_touching_outline_corner", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0, 0}, {1, 2}, {2, 1}}}});
  c.push_back({"hole_touching_outline_side",
               {{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 0}, {1, 1}, {2, 2}, {3, 1}}}});
  // The hole's side from its rightmost corner runs along the outline's (a cut ending on an edge it runs
  // along): that side tells nothing of where the hole lies.
  c.push_back({"hole_along_outline_side",
               {{{0, 0}, {6, 0}, {6, 4}, {4, 4}, {4, 2}, {3, 2}, {3.2, 4}, {0, 4}}, {{3.15, 3.5}, {3.05, 2.5}, {1, 3}}}});
  c.push_back({"two_holes_touching", {{{0, 0}, {6, 0}, {6, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 2}}, {{3, 2}, {5, 3}, {5, 1}}}});
  c.push_back({"squares_touching_at_corner", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}});
  c.push_back({"figure_eight", {{{0, 0}, {-2, 1}, {-2, -1}, {0, 0}, {2, -1}, {2, 1}}}});
  c.push_back({"island_in_hole",
               {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}});
  c.push_back({"collinear_points_on_sides",
               {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}}}});
  c.push_back({"collinear_run_into_reflex_corner",
               {{{0, 0}, {4, 0}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 4}}}});
  c.push_back({"thin_sliver",
               {{{0, 0}, {0.25, 0}, {0.5, 0}, {1, 0}, {1, 1e-9}, {0.75, 1e-9}, {0.5, 1e-9}, {0, 1e-9}}}});
  // A side and the same side run the other way round through more points: together they bound nothing.
  c.push_back({"cancelling_outlines",
               {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}}}});
  c.push_back({"slightly_self_crossing", {{{0, 0}, {4, 0}, {4, 2}, {2, -1e-12}, {0, 2}}}, false});
  c.push_back({"comb", {{{0, 0}, {9, 0}, {9, 3}, {8, 3}, {8, 1}, {7, 1}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3},
                         {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}}});
  for (int n : {50, 500, 3000}) c.push_back({"star_" + std::to_string(n), {star(n, n)}});
  {
    Case plate{"plate_with_50_holes", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}};
    for (int i = 0; i < 50; ++i) plate.rings.push_back(circle({10.0 + 20 * (i % 5), 5.0 + 10 * (i / 5)}, 3, 32, true));
    c.push_back(plate);
  }
  {
    // Holes bridged each into the one beside it, in rows whose corners lie on one line: rays from one hole
    // pass through the next one's corners, and each hole goes in where the one before it went.
    Case rows{"rows_of_120_square_holes", {{{0, 0}, {81, 0}, {81, 7}, {0, 7}}}};
    for (int i = 0; i < 120; ++i) {
      const double x = 1 + 2 * (i % 40), y = 1 + 2 * (i / 40);
      rows.rings.push_back({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}});
    }
    c.push_back(rows);
    Case plate{"plate_with_900_holes", {{{0, 0}, {90, 0}, {90, 90}, {0, 90}}}};
    for (int i = 0; i < 900; ++i) plate.rings.push_back(circle({1.5 + 3 * (i % 30), 1.5 + 3 * (i / 30)}, 1, 32, true));
    c.push_back(plate);
  }
  // One hole of many points (a threaded hole through a plate): long thin triangles fan out from the
  // outline's corners past the hole's points, and long runs of its corners are no ears.
  c.push_back({"plate_with_a_hole_of_20000_points", {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}, circle({10, 10}, 4, 20000, true)}});
  {
    Ring hole = star(5000, 7);
    for (Vec2& p : hole) p = {8 + 3 * p.x, 6 - 3 * p.y};  // mirrored: clockwise
    c.push_back({"plate_with_a_star_hole_of_5000_points", {{{0, 0}, {20, 0}, {20, 12}, {0, 12}}, hole}});
  }
  return c;
}

TEST(FaceTriangulation, CoversEachFaceOnce) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    for (unsigned seed : {1u, 2u}) {
      const Face f = place(c.rings, seed);
      expectCovers(f, kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal), c.overlap_free);
    }
  }
}

TEST(FaceTriangulation, CoversRegionsOfGridCells) {
  for (double jitter : {0.0, 1e-13}) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " jitter " + std::to_string(jitter));
      const Face f = gridCells(seed, jitter);
      const std::vector<Triangle> tris = kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal);
      expectCovers(f, tris, true);
      // The cells' corners can always be joined without flat triangles.
      for (const Triangle& t : tris) EXPECT_GT(triangleArea(f, t), 1e-3);
    }
  }
}

TEST(FaceTriangulation, CoincidentVerticesJoinedByEdgesOfNoLength) {
  // Half a turned cube's side, a triangle whose corner c is also three other vertices at (nearly) the same
  // place, with a spike from one of them to the side's fourth corner and back to another (as the crossings
  // of a copy turned a whole turn leave them).
  const Vec3 c{0.68404, -0.326352, 1.85083};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> shift(-4e-16, 4e-16);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto near = [&] { return round == 0 ? c : Vec3{c.x + shift(rng), c.y + shift(rng), c.z + shift(rng)}; };
    Face f;
    f.vertices = {{0, 0, 0}, {1.6276, 1.08768, -0.409748}, c, {2.31164, 0.761324, 1.44108}, near(), near(), near()};
    f.edges = {{0, 1}, {2, 0}, {1, 2}, {2, 4}, {6, 2}, {4, 3}, {3, 5}, {5, 4}, {4, 6}};
    f.normal = cross(sub(f.vertices[1], f.vertices[0]), sub(c, f.vertices[0]));
    f.area = std::sqrt(dot(f.normal, f.normal)) / 2;
    f.normal = unit(f.normal);
    expectCovers(f, kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal), false);
  }
}

TEST(FaceTriangulation, CancellingOutlinesGiveTrianglesOfNoArea) {
  // A cube's side, once round its corners and once the other way round through the middles of its edges
  // (where two coplanar sides meet and cancel): each edge pairs with its way back.
  Face f;
  f.vertices.assign(25, Vec3{9, 9, 9});
  f.vertices[1] = {1, 0, 0};
  f.vertices[3] = {1, 2, 0};
  f.vertices[5] = {1, 0, 2};
  f.vertices[7] = {1, 2, 2};
  f.vertices[19] = {1, 1, 0};
  f.vertices[20] = {1, 0, 1};
  f.vertices[22] = {1, 2, 1};
  f.vertices[24] = {1, 1, 2};
  f.edges = {{1, 3}, {5, 1}, {19, 1}, {1, 20}, {3, 7}, {3, 19}, {22, 3}, {7, 5}, {20, 5}, {5, 24}, {7, 22}, {24, 7}};
  for (const Vec3 normal : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}}) {
    f.normal = normal;
    expectCovers(f, kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal), true);
  }
}

TEST(FaceTriangulation, HoleTouchingTheOutlineAtACopyOfItsCorner) {
  // The hole's corner on the outline is a vertex of its own at the same place, so that the walk along the
  // edges keeps the two apart: at the hole's rightmost corner, at another, and on the outline's side.
  struct Touch {
    std::string name;
    std::vector<Vec3> hole;
    double area;
  };
  const std::vector<Touch> touches{{"rightmost_corner", {{0, 0, 0}, {1, 2, 0}, {2, 1, 0}}, 1.5},
                                   {"other_corner", {{4, 2, 0}, {2, 1, 0}, {1, 2, 0}, {2, 3, 0}}, 3},
                                   {"on_a_side", {{2, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 0}}, 2}};
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.name);
    Face f;
    f.vertices = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {4, 4, 0}, {0, 4, 0}};
    const auto n = static_cast<std::uint32_t>(f.vertices.size());
    for (std::uint32_t i = 0; i < n; ++i) f.edges.push_back({i, (i + 1) % n});
    const auto h = static_cast<std::uint32_t>(t.hole.size());
    f.vertices.insert(f.vertices.end(), t.hole.begin(), t.hole.end());
    for (std::uint32_t i = 0; i < h; ++i) f.edges.push_back({n + i, n + (i + 1) % h});
    f.normal = {0, 0, 1};
    f.area = 16 - t.area;
    expectCovers(f, kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal), true);
  }
}

TEST(FaceTriangulation, SpikesAlongSidesMovedByRounding) {
  // A box's side cut near its middle and along its top and bottom edges: the kept pieces of those edges run
  // on past the cut and back (spikes), and rounding put the end of the cut along the top within rounding of
  // the side of an ear over the whole piece, with the cut's side from it running into that ear.
  Face f;
  f.vertices = {{2.5000001885029546, -2.4999998114970459, 10}, {2.5000000310324393, -2.4999999689675612, 10},
                {7.7306679408058046e-07, -4.9999999999999396, 10}, {7.7306679408058046e-07, -4.9999999999999396, 0},
                {2.5000000310324393, -2.4999999689675612, 0},    {2.5000001705949422, -2.4999998294050583, 0},
                {8.2828584133107655e-07, -4.9999999447808747, 0}, {8.2828584151966696e-07, -4.9999999447808756, 10}};
  f.normal = unit({0.707106890514694, -0.70710667185838416, -7.746119451408385e-19});
  Vec3 twice{0, 0, 0};
  const auto n = static_cast<std::uint32_t>(f.vertices.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    f.edges.push_back({i, (i + 1) % n});
    const Vec3 c = cross(sub(f.vertices[i], f.vertices[0]), sub(f.vertices[(i + 1) % n], f.vertices[0]));
    twice = {twice.x + c.x, twice.y + c.y, twice.z + c.z};
  }
  f.area = dot(twice, f.normal) / 2;
  expectCovers(f, kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal), true);
}

TEST(FaceTriangulation, AvoidsZeroAreaTrianglesWhereItCan) {
  for (const Case& c : cases()) {
    if (c.name.rfind("collinear", 0) != 0 && c.name != "square" && c.name != "one_hole") continue;
    SCOPED_TRACE(c.name);
    const Face f = place(c.rings, 3);
    for (const Triangle& t : kernel::boolean::triangulateFace(f.vertices, f.edges, f.normal)) {
      EXPECT_GT(triangleArea(f, t), 1e-6);
    }
  }
}

TEST(FaceTriangulation, EmptyAndDegenerateInputGiveNoCrash) {
  const std::vector<Vec3> points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_TRUE(kernel::boolean::triangulateFace(points, {}, {0, 0, 1}).empty());
  // Three collinear points: one flat triangle still uses every edge.
  const std::vector<DirectedEdge> line{{0, 1}, {1, 2}, {2, 0}};
  const auto tris = kernel::boolean::triangulateFace(points, line, {0, 0, 1});
  ASSERT_EQ(tris.size(), 1u);
}

}  // namespace
