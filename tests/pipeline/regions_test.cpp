// Outlines that touch, cross or overlap are valid drawings: the region they fill (non-zero rule) is resolved
// once, and every object built from it is a closed solid of its area, manifold by vertex index and without
// triangles of no area.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boolean_fuzz/result_checks.h"
#include "documents.h"
#include "kernel.h"
#include "mesh_checks.h"
#include "pipeline.h"

namespace {

using documents::object;
using kernel::Solid;
using pipeline::json;

using Contour = std::vector<std::array<double, 2>>;

Contour box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Contour reversed(Contour c) {
  std::reverse(c.begin(), c.end());
  return c;
}

Contour circle(double cx, double cy, double r, int n) {
  Contour c;
  for (int i = 0; i < n; ++i) {
    const kernel::Vec2 d = kernel::directionAt(360.0 * i / n);
    c.push_back({cx + r * d.x, cy + r * d.y});
  }
  return c;
}

struct RegionCase {
  const char* name;
  std::vector<Contour> contours;
  double area;
};

std::vector<Contour> copies(const Contour& c, int n) { return std::vector<Contour>(static_cast<std::size_t>(n), c); }

// Squares of side 2 every 1.5 in a grid of 20 x 20: each overlaps its neighbours, together one square.
std::vector<Contour> squareGrid() {
  std::vector<Contour> out;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) out.push_back(box(1.5 * i, 1.5 * j, 1.5 * i + 2, 1.5 * j + 2));
  return out;
}

// Strips of 1 x 3 along one line, each overlapping the next on a piece of its bottom and top edges.
std::vector<Contour> stripRow() {
  std::vector<Contour> out;
  for (int i = 0; i < 10; ++i) out.push_back(box(i, 0, i + 3, 1));
  return out;
}

// Every case lies within [-5, 35] in x and y.
const std::vector<RegionCase>& regionCases() {
  static const std::vector<RegionCase> cases{
      {"a triangle's corner on a rectangle's corner", {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {0, 5}}, {{4, -2}, {6, -2}, {5, 0}}}, 52},
      {"a triangle's corner on a rectangle's edge", {box(0, 0, 10, 5), {{4, -2}, {6, -2}, {5, 0}}}, 52},
      {"a hole whose corner touches the outline's edge", {box(0, 0, 10, 10), {{5, 0}, {4, 3}, {6, 3}}}, 97},
      {"squares meeting at a corner", {box(0, 0, 5, 5), box(5, 5, 10, 10)}, 50},
      {"crossing rings", {box(0, 0, 10, 10), box(5, 5, 15, 15)}, 175},
      {"a ring crossing itself", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, 8},
      {"copies of one square", copies(box(0, 0, 10, 10), 50), 100},
      {"copies of one square run both ways cancel", {box(0, 0, 10, 10), reversed(box(0, 0, 10, 10)), box(20, 0, 21, 1)}, 1},
      {"strips overlapping along one line", stripRow(), 12},
      {"a hole run the other way", {box(0, 0, 10, 10), reversed(box(2, 2, 5, 5))}, 91},
      {"nested rings run the same way fill", {reversed(box(0, 0, 10, 10)), reversed(box(2, 2, 5, 5))}, 100},
      {"a ring inside a hole fills again", {box(0, 0, 10, 10), reversed(box(2, 2, 8, 8)), box(4, 4, 6, 6)}, 68},
      {"many overlapping squares", squareGrid(), 30.5 * 30.5},
      {"overlapping circles along a line", [] {
         std::vector<Contour> out;
         for (int i = 0; i < 40; ++i) out.push_back(circle(5 + 0.5 * i, 5, 2, 64));
         return out;
       }(), 0},
  };
  return cases;
}

// The area the contours fill by the non-zero rule, measured row by row (every 1e-3 mm): where each row's
// line crosses the edges, the winding number steps by each edge's direction.
double scannedArea(const std::vector<Contour>& contours) {
  double low = INFINITY, high = -INFINITY;
  for (const Contour& c : contours)
    for (const auto& p : c) low = std::min(low, p[1]), high = std::max(high, p[1]);
  constexpr double kStep = 1e-3;
  double area = 0;
  for (double y = low + kStep / 2; y < high; y += kStep) {
    std::vector<std::pair<double, int>> steps;
    for (const Contour& c : contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % c.size()];
        if ((a[1] <= y) == (b[1] <= y)) continue;
        steps.push_back({a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]), b[1] > a[1] ? 1 : -1});
      }
    }
    std::sort(steps.begin(), steps.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
      winding += steps[i].second;
      if (winding != 0) area += (steps[i + 1].first - steps[i].first) * kStep;
    }
  }
  return area;
}

double regionArea(const std::vector<Contour>& contours) {
  pipeline::RamuPipeline p;
  const json svg = object("svg", {{"_polygons", contours}}, "o");
  return p.resolve2DCrossSection(json{{"objects", {svg}}}.dump(), "o").area();
}

// The area a case's solids are built of: its own where it is known exactly, else the region's (which the
// test above compares with the measured one).
double areaOf(const RegionCase& c) { return c.area > 0 ? c.area : regionArea(c.contours); }

void expectSound(const Solid& s, double volume, double tolerance) {
  ASSERT_FALSE(s.isEmpty());
  const boolean_fuzz::Mesh mesh{s.vertices(), s.triangles(), {}};
  EXPECT_EQ(boolean_fuzz::unmatchedEdges(mesh), 0u) << "closed, oriented and manifold by index";
  EXPECT_EQ(boolean_fuzz::zeroAreaTriangles(mesh), 0u);
  EXPECT_NEAR(s.volume(), volume, tolerance * volume);
}

TEST(Regions, FilledContoursHaveTheirArea) {
  for (const RegionCase& c : regionCases()) {
    SCOPED_TRACE(c.name);
    const double area = regionArea(c.contours);
    EXPECT_NEAR(area, scannedArea(c.contours), 1e-4 * area);
    if (c.area > 0) {
      EXPECT_NEAR(area, c.area, 1e-9 * c.area);
    }
  }
}

// Each road a profile takes into a solid: the engraving itself, text (mirrored), the flat object's refined
// plate, a plate on it, a pocket of it in a plate, a straight and a twisted extrusion, a loft and a lathe part.
struct Road {
  const char* name;
  std::vector<json> (*document)(const json& svg);
  double (*volume)(double area);
  double tolerance;
};

const Road kRoads[] = {
    {"svg engraving", [](const json& svg) { return std::vector<json>{object("svg", svg, "target")}; },
     [](double a) { return a; }, 1e-9},
    {"text engraving", [](const json& svg) { return std::vector<json>{object("text", svg, "target")}; },
     [](double a) { return a; }, 1e-9},
    {"2D merge's plate",
     [](const json& svg) { return std::vector<json>{object("svg", svg, "s"), object("merge2d", {{"union", {"s"}}})}; },
     [](double a) { return 0.001 * a; }, 1e-6},
    {"plate on it",
     [](const json& svg) {
       return std::vector<json>{object("svg", svg, "s"), object("plate", {{"outershell", "s"}, {"size", {{"depth", 3}}}})};
     },
     [](double a) { return 3 * a; }, 1e-9},
    {"pocket in a plate",
     [](const json& svg) {
       return std::vector<json>{object("rectangle", {{"size", {{"x", 60}, {"y", 60}}}, {"move", {{"x", -10}, {"y", -10}}}}, "r"),
                                object("svg", svg, "s"),
                                object("plate", {{"outershell", "r"}, {"size", {{"depth", 3}}}, {"innercuts", {{{"vid", "s"}, {"depth", 1}}}}})};
     },
     [](double a) { return 3 * 3600 - a; }, 1e-9},
    {"straight extrusion",
     [](const json& svg) {
       return std::vector<json>{object("svg", svg, "s"), object("extrudetwist", {{"baseObjects", {"s"}}, {"size", {{"height", 2}}}})};
     },
     [](double a) { return 2 * a; }, 1e-9},
    {"twisted extrusion",
     [](const json& svg) {
       return std::vector<json>{object("svg", svg, "s"),
                                object("extrudetwist", {{"baseObjects", {"s"}}, {"size", {{"height", 2}, {"twist", 0.2}, {"slices", 4}}}})};
     },
     // Walls between turned copies of a ring, split into triangles, hold a little more or less than the
     // turned prism: at 0.05 degrees a slice under a 500th for a long strip far from the axis.
     [](double a) { return 2 * a; }, 1e-2},
    {"loft", [](const json& svg) {
       return std::vector<json>{object("svg", svg, "s"), object("loft", {{"bottom", {"s"}}, {"top", {"s"}}, {"size", {{"height", 2}}}})};
     },
     [](double a) { return 2 * a; }, 1e-9},
};

TEST(Regions, EveryRoadBuildsAClosedSolidOfTheRegion) {
  for (const RegionCase& c : regionCases()) {
    const double area = areaOf(c);
    const json svg{{"_polygons", c.contours}, {"size", {{"z", 1}}}};
    for (const Road& road : kRoads) {
      SCOPED_TRACE(std::string(c.name) + ", " + road.name);
      expectSound(documents::buildTarget(road.document(svg)), road.volume(area), road.tolerance);
    }
  }
}

// Turned about the y axis in n segments, every point at distance x from it sweeps a regular n-gon: the solid
// holds n sin(2 pi / n) times the profile's first moment about the axis.
TEST(Regions, LatheOfTheRegionIsClosed) {
  constexpr int n = 64;
  for (const RegionCase& c : regionCases()) {
    SCOPED_TRACE(c.name);
    const json svg = object("svg", {{"_polygons", c.contours}, {"move", {{"x", 10}}}}, "s");
    const std::vector<json> objects{svg, object("lathe", {{"outcut", {"s"}}, {"size", {{"segments", n}}}})};
    pipeline::RamuPipeline p;
    const kernel::Profile profile = p.resolve2DCrossSection(json{{"objects", objects}}.dump(), "s");
    double moment = 0;
    for (const kernel::Ring& ring : profile.rings) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const kernel::Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
        moment += (a.x + b.x) * (a.x * b.y - b.x * a.y) / 6;
      }
    }
    expectSound(documents::buildTarget(objects), n * std::sin(2 * mesh_checks::kPi / n) * moment, 1e-9);
  }
}

// Unit squares of a 4 x 4 grid, neighbours sharing edges, each corner a double's step or two off and the
// whole turned by some angle, as a drawing's shapes come out of its transforms: their crossings lie a step
// from one another and from the corners, where rounding them to doubles can move a corner across an edge or
// turn a sliver over. Each cell is filled where the squares on it, counted by the way they run, do not
// cancel; every one of these drawings (a fixed sequence) must build a closed solid of that area, up to a
// layer half a square of the grid the region is snapped to deep (2^-28 of the reach, here under 16) along
// the outline.
TEST(Regions, SquaresADoublesStepApartBuildClosedSolids) {
  std::mt19937_64 random(1);
  const auto nudged = [&](double v) {
    for (std::uint64_t steps = random() % 3; steps-- > 0;) v = std::nextafter(v, (random() & 1) ? 100.0 : -100.0);
    return v;
  };
  for (int drawing = 0; drawing < 300; ++drawing) {
    SCOPED_TRACE(drawing);
    const kernel::Vec2 d = kernel::directionAt(static_cast<double>(random() % 3600000) / 10000);
    std::vector<Contour> contours;
    int cells[4][4] = {};
    const std::uint64_t squares = 2 + random() % 12;
    for (std::uint64_t n = squares; n-- > 0;) {
      const int gx = static_cast<int>(random() % 4), gy = static_cast<int>(random() % 4);
      const bool backwards = random() % 4 == 0;
      Contour square;
      for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
        const double x = nudged(gx + cx), y = nudged(gy + cy);
        square.push_back({d.x * x - d.y * y + 3.1, d.y * x + d.x * y + 7.7});
      }
      contours.push_back(backwards ? reversed(square) : square);
      cells[gx][gy] += backwards ? -1 : 1;
    }
    double area = 0;
    for (const auto& row : cells)
      for (const int winding : row) area += winding != 0;
    const Solid s = documents::buildTarget({object("svg", {{"_polygons", contours}, {"size", {{"z", 1}}}})});
    if (area == 0) {
      EXPECT_TRUE(s.isEmpty() || s.volume() < 1e-9);
      continue;
    }
    expectSound(s, area, 4.0 * squares * std::ldexp(1.0, -25) / area);
  }
}

}  // namespace
