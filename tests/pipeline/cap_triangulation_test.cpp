#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "kernel/internal.h"
#include "mesh_checks.h"

namespace {

using kernel::Profile;
using kernel::Ring;
using kernel::Solid;
using kernel::Triangle;
using kernel::Vec2;
using mesh_checks::kPi;

std::vector<Vec2> pointsOf(const Profile& p) {
  std::vector<Vec2> out;
  for (const Ring& ring : p.rings) out.insert(out.end(), ring.begin(), ring.end());
  return out;
}

double twiceArea(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Height of a triangle over its longest side.
double height(Vec2 a, Vec2 b, Vec2 c) {
  const double longest = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y), std::hypot(a.x - c.x, a.y - c.y)});
  return std::abs(twiceArea(a, b, c)) / longest;
}

Ring ellipse(double rx, double ry, int n) {
  Ring ring;
  for (int i = 0; i < n; ++i) ring.push_back({rx * std::cos(2 * kPi * i / n), ry * std::sin(2 * kPi * i / n)});
  return ring;
}

Profile rounded(double x, double y, double r, int segments) {
  return Profile::polygon({{0, 0}, {x, 0}, {x, y}, {0, y}}).offset(r, kernel::Join::Round, 2, segments);
}

// Every triangle turns counter-clockwise, every ring edge lies on one triangle and every other edge on two
// running opposite ways, and the triangles cover the profile's area.
void expectTriangulation(const Profile& p, const std::vector<Triangle>& triangles) {
  const std::vector<Vec2> points = pointsOf(p);
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  double area = 0;
  for (const Triangle& t : triangles) {
    const double a = twiceArea(points[t[0]], points[t[1]], points[t[2]]);
    EXPECT_GT(a, 0);
    area += a / 2;
    for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
  }
  EXPECT_NEAR(area, p.area(), 1e-9 * p.area());
  std::size_t first = 0;
  for (const Ring& ring : p.rings) {
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const auto a = static_cast<std::uint32_t>(first + j), b = static_cast<std::uint32_t>(first + (j + 1) % ring.size());
      const auto edge = edges.find({a, b});
      ASSERT_NE(edge, edges.end());
      EXPECT_EQ(edge->second, 1);
      edges.erase(edge);
    }
    first += ring.size();
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
}

// Rounded outlines of the finest export levels and beyond: nearly every triangle of a Delaunay rule left to
// the points' last digits joined three neighbours, so low that the reply's rounding to float32 flattened
// them and its clean-up removed corners (for minutes). Now their caps keep every segment.
TEST(CapTriangulation, DenseRoundOutlinesHaveFewLowTriangles) {
  const struct {
    const char* name;
    Profile profile;
  } cases[] = {
      {"circle of 25,000 segments", Profile::circle(25, 25000)},
      {"svg ring of 100,000 points", Profile::polygon(ellipse(50, 50, 100000))},
      {"ellipse twice as wide as high", Profile::polygon(ellipse(50, 25, 24576))},
      {"ellipse twice as high as wide", Profile::polygon(ellipse(25, 50, 24576))},
      {"rounded rectangle of 24,576 segments", rounded(40, 50, 3, 24576)},
      {"disc with a hole", Profile::circle(25, 24576).difference(Profile::circle(10, 24576, {3, 0}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Triangle> triangles = kernel::triangulate(c.profile);
    expectTriangulation(c.profile, triangles);
    const std::vector<Vec2> points = pointsOf(c.profile);
    double farthest = 0;
    for (const Vec2& p : points) farthest = std::max({farthest, std::abs(p.x), std::abs(p.y)});
    // float32's step at the farthest corner.
    const double step = std::ldexp(farthest, -23);
    const auto low = std::count_if(triangles.begin(), triangles.end(), [&](const Triangle& t) {
      return height(points[t[0]], points[t[1]], points[t[2]]) < step;
    });
    // Fans round the ends of arcs leave some (a few in a hundred); a Delaunay rule left to the last digits
    // made most of them low.
    EXPECT_LE(low, static_cast<long>(triangles.size()) / 50);
    const Solid solid = Solid::extrude(c.profile, 3);
    EXPECT_TRUE(mesh_checks::isClosed(solid));
    EXPECT_NEAR(solid.volume(), 3 * c.profile.area(), 1e-9 * solid.volume());
    // The reply keeps (nearly) every triangle: walls and caps alike.
    EXPECT_GE(solid.mesh().numTri(), solid.numTri() - 100);
  }
}

// Where no triangle comes near that low, the caps are the profile's constrained Delaunay triangulation as
// before: no corner lies inside the circle round the triangle across an inner edge.
TEST(CapTriangulation, OrdinaryProfilesKeepTheirConstrainedDelaunayTriangulation) {
  Profile square_with_hole = Profile::polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  square_with_hole.rings.push_back({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
  Ring star;
  for (int i = 0; i < 40; ++i) star.push_back({(5 + 3 * ((i * 7) % 5) / 4.0) * std::cos(2 * kPi * i / 40), (5 + 3 * ((i * 7) % 5) / 4.0) * std::sin(2 * kPi * i / 40)});
  const struct {
    const char* name;
    Profile profile;
  } cases[] = {
      {"L outline", Profile::polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}})},
      {"square with a hole", square_with_hole},
      {"star of 40 points", Profile::polygon(star)},
      {"ellipse of 200 points", Profile::polygon(ellipse(30, 10, 200))},
      {"disc with three holes", Profile::circle(20, 64).difference(Profile::unionAll(
                                    {Profile::circle(3, 24, {8, 0}), Profile::circle(3, 24, {-8, 2}), Profile::circle(2, 16, {0, -9})}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Triangle> triangles = kernel::triangulate(c.profile);
    expectTriangulation(c.profile, triangles);
    const std::vector<Vec2> points = pointsOf(c.profile);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> across;  // edge -> the corner opposite it
    for (const Triangle& t : triangles) {
      for (int k = 0; k < 3; ++k) across[{t[k], t[(k + 1) % 3]}] = t[(k + 2) % 3];
    }
    for (const auto& [edge, corner] : across) {
      const auto other = across.find({edge.second, edge.first});
      if (other == across.end()) continue;
      // The in-circle determinant of the triangle (a, b, corner) and the far corner, against its scale.
      const Vec2 a = points[edge.first], b = points[edge.second], c = points[corner], d = points[other->second];
      const auto row = [&](Vec2 p) { return std::array<double, 3>{p.x - d.x, p.y - d.y, (p.x - d.x) * (p.x - d.x) + (p.y - d.y) * (p.y - d.y)}; };
      const auto ra = row(a), rb = row(b), rc = row(c);
      const double det = ra[0] * (rb[1] * rc[2] - rb[2] * rc[1]) - ra[1] * (rb[0] * rc[2] - rb[2] * rc[0]) +
                         ra[2] * (rb[0] * rc[1] - rb[1] * rc[0]);
      const double scale = std::abs(ra[2]) + std::abs(rb[2]) + std::abs(rc[2]);
      EXPECT_LE(det, 1e-9 * scale * scale) << edge.first << "-" << edge.second;
    }
  }
}

}  // namespace
