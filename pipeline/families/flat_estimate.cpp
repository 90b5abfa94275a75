// What the flat objects cost, reckoned from their fields: the points, rings and box of their profiles (as
// flatProfile makes them), and the triangles of the thin plates buildFlat lifts them to.
#include <algorithm>
#include <cmath>

#include "families/families.h"
#include "bounds.h"
#include "readers.h"

namespace pipeline {
namespace {

// A round offset adds about a turn of segments to every ring.
ProfileCost offset(ProfileCost p, double delta, int segments) {
  if (delta == 0 || p.points <= 0) return p;
  p.points += (segments >= 3 ? segments : kernel::defaultSegments(std::abs(delta))) * p.rings;
  p.box = p.box.grown(delta);
  return p;
}

// The 2D copies of a merge's size: their points and box.
ProfileCost copies(ProfileCost p, const json& size) {
  const std::string pattern = read::text(size, "copies", "none");
  if (pattern == "radial") {
    const int n = bounds::bounded(read::integer(size, "copiesCount", 1), bounds::kCopies, "size.copiesCount");
    if (n < 2) return p;
    // Every turn about the origin lies within the circle through the box's farthest corner.
    const double reach = std::max({std::hypot(p.box.min_x, p.box.min_y), std::hypot(p.box.min_x, p.box.max_y),
                                   std::hypot(p.box.max_x, p.box.min_y), std::hypot(p.box.max_x, p.box.max_y)});
    if (p.box.known) p.box = Box2::of(-reach, -reach, reach, reach);
    p.points *= n;
    p.rings *= n;
    return p;
  }
  if (pattern != "grid" && pattern != "hex") return p;
  const int rows = read::integer(size, "copiesRows", 1), columns = read::integer(size, "copiesColumns", 1);
  if (rows <= 1 && columns <= 1) return p;
  const double n = bounds::boundedProduct(rows, columns, bounds::kCopies, "size.copiesRows x size.copiesColumns");
  double x = read::number(size, "copiesX", 10), y = read::number(size, "copiesY", 10);
  if (x == 0) x = 10;
  if (y == 0) y = 10;
  const double shift = pattern == "hex" && rows > 1 ? x / 2 : 0;
  p.box = p.box.united(p.box.translated((std::max(columns, 1) - 1) * x + shift, (std::max(rows, 1) - 1) * y));
  p.points *= n;
  p.rings *= n;
  return p;
}

// The 2D booleans of a "merge2d" and the steps after them, as merge makes them: a difference or an
// intersection keeps the points of every ring it meets.
ProfileCost merged(EstimateContext& context, const json& object, int segments) {
  const ProfileCost unite = context.profilesTogether(read::vidList(object, "union"));
  const ProfileCost subtract = context.profilesTogether(read::vidList(object, "subtract"));
  const ProfileCost intersect = context.profilesTogether(read::vidList(object, "intersect"));
  ProfileCost p;
  p.points = unite.points + subtract.points + intersect.points;
  p.rings = unite.rings + subtract.rings + intersect.rings;
  p.triangles = unite.triangles + subtract.triangles + intersect.triangles;
  p.box = unite.points > 0 ? unite.box : subtract.points > 0 ? subtract.box : intersect.box;
  if (p.points <= 0) return p;
  const json& size = read::member(object, "size");
  p = offset(p, read::number(size, "offset", 0), segments);
  double sx = read::number(size, "scalex", 100) / 100, sy = read::number(size, "scaley", 100) / 100;
  if (sx == 0) sx = 1;
  if (sy == 0) sy = 1;
  p.box = p.box.scaled(sx, sy);
  const std::string mirror = read::text(size, "mirror", "none");
  if (mirror == "x") p.box = p.box.scaled(-1, 1);
  if (mirror == "y") p.box = p.box.scaled(1, -1);
  return object.contains("size") ? copies(p, size) : p;
}

// A text's or drawing's contours of 3 points or more, and their box.
ProfileCost engraved(const std::string& type, const json& object) {
  ProfileCost p;
  if (!read::member(object, "_polygons").is_array()) return p;
  for (const kernel::Ring& ring : contoursOf(object)) {
    if (ring.size() < 3) continue;
    p.points += static_cast<double>(ring.size());
    p.rings += 1;
    for (const kernel::Vec2& q : ring) p.box = p.box.united(Box2::of(q.x, q.y, q.x, q.y));
  }
  // Text outlines come laid out downwards from the baseline.
  if (type == "text") p.box = p.box.scaled(1, -1);
  return p;
}

ProfileCost unplaced(EstimateContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  const int segments = context.segments();
  ProfileCost p;
  if (type == "rectangle") {
    const double x = read::number(size, "x", read::number(size, "width", 100));
    const double y = read::number(size, "y", read::number(size, "height", 50));
    if (x <= 0 || y <= 0) return p;
    const double r = std::min(read::number(size, "corners", 0), std::max(std::min(x, y) / 2 - 0.002, 0.0));
    p = {4, 1, Box2::of(0, 0, x, y), 0};
    return r < 0.01 ? p : offset(p, r, segments);
  }
  if (type == "circle") {
    const double radius = read::dimension(size, "diameter", 50) / 2;
    const int n = ownSegments(size, segments);
    return {static_cast<double>(n >= 3 ? n : kernel::defaultSegments(radius)), 1, Box2::of(-radius, -radius, radius, radius), 0};
  }
  if (type == "triangle2d") {
    const double x = read::number(size, "x", 100), y = read::number(size, "y", 50);
    if (x <= 0 || y <= 0) return p;
    const double width = read::number(size, "width", 0);
    return {width > 0 ? 4.0 : 3.0, 1, Box2::of(0, 0, std::max(x, width), y), 0};
  }
  if (type == "merge2d") return merged(context, object, segments);
  if (type == "text" || type == "svg") {
    return offset(engraved(type, object), std::abs(read::number(size, "offset", 0)) > 1e-9 ? read::number(size, "offset", 0) : 0,
                  segments);
  }
  // A slice: the shell's solid is built and cut. A plane meets about the square root of a surface's triangles;
  // where the slice lies is not known here.
  const std::string shell = read::text(object, "outershell", "");
  if (shell.empty()) return p;
  p.triangles = context.solid(shell).triangles;
  p.points = p.triangles > 0 ? 2 * std::sqrt(p.triangles) : 0;
  p.rings = p.points > 0 ? 1 : 0;
  return p;
}

// The lattice of a refined plate's caps over its box, triangles of edges kRefineEdge (and some more where
// the lattice meets the outline), and its walls along the outline cut into pieces as long.
double refinedTriangles(const ProfileCost& p) {
  const double width = p.box.max_x - p.box.min_x, height = p.box.max_y - p.box.min_y;
  const double lattice = width * height / (std::sqrt(3.0) / 4 * kRefineEdge * kRefineEdge);
  const double outline = p.points + 2 * (width + height) / kRefineEdge;
  return 2 * 1.15 * lattice + 2 * outline;
}

}  // namespace

double prismTriangles(double points, double rings) { return points >= 3 ? 4 * points + 4 * rings - 8 : 0; }

ProfileCost estimateFlatProfile(EstimateContext& context, const std::string& type, const json& object) {
  ProfileCost p = unplaced(context, type, object);
  const json& move = read::member(object, "move");
  const double turn = read::number(move, "rotate", 0), dx = read::number(move, "x", 0), dy = read::number(move, "y", 0);
  p.box = p.box.rotated(turn).translated(dx, dy);
  return p;
}

Cost estimateFlat(EstimateContext& context, const std::string& type, const json& object) {
  if (type == "text" || type == "svg") {
    // Solid engravings take their own offset's corners from the kernel's rule for the radius.
    const json& size = read::member(object, "size");
    const double delta = read::number(size, "offset", 0);
    const ProfileCost p = offset(engraved(type, object), std::abs(delta) > 1e-9 ? delta : 0, 0);
    return {prismTriangles(p.points, p.rings), 1};
  }
  const ProfileCost p = estimateFlatProfile(context, type, object);
  const int segments = type == "circle" ? ownSegments(read::member(object, "size"), context.segments()) : context.segments();
  const bool refined = p.box.known && refinesFlatPlate(segments, p.box.max_x - p.box.min_x, p.box.max_y - p.box.min_y);
  return {p.triangles + (refined ? refinedTriangles(p) : prismTriangles(p.points, p.rings)), 1};
}

}  // namespace pipeline
