/*
 * Turns the document's flat objects into 2D profiles and the profiles into solids. buildFlat sends
 * text and svg to engravingSolid, which gives them a height of their own; other types go through
 * flatProfile, which shapes and places the outline, and become thin plates stacked in document
 * order. A merge2d or slice calls back into the pipeline for the objects it names. The cost
 * estimate repeats the defaults and shape rules used here and shares contoursOf, ownSegments and
 * refinesFlatPlate, so a changed default or rule must be changed there too.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Join;
using kernel::Profile;
using kernel::Solid;

// Lift per layer along z: with no layered object before it a plate rises by 0.05, with two before
// it by 0.15.
constexpr double kLayerStep = 0.05;

// Text and svg count as layers although buildFlat never lifts them: in circle, text, circle the
// second circle rises by 0.15, not 0.1.
const std::set<std::string>& layeredTypes() {
  static const std::set<std::string> types{"rectangle", "circle", "triangle2d", "merge2d", "slice", "text", "svg"};
  return types;
}

Profile roundOffset(const Profile& p, double delta, int segments) { return p.offset(delta, Join::Round, 2, segments); }

}  // namespace

// Reads the outlines leniently: contours that are no arrays and points with fewer than two entries
// are skipped. The points are counted over all contours first, so an oversized drawing fails
// before any ring is built.
std::vector<kernel::Ring> contoursOf(const json& object) {
  std::vector<kernel::Ring> out;
  const json& polygons = read::member(object, "_polygons");
  if (!polygons.is_array()) return out;
  long long points = 0;
  for (const json& contour : polygons) points += contour.is_array() ? static_cast<long long>(contour.size()) : 0;
  // Clamped before the cast, since a total beyond INT_MAX could turn negative as an int and pass
  // the bound.
  bounds::bounded(static_cast<int>(std::min<long long>(points, INT_MAX)), bounds::kPolygonPoints, "_polygons");
  for (const json& contour : polygons) {
    if (!contour.is_array()) continue;
    kernel::Ring ring;
    for (const json& point : contour) {
      if (!point.is_array() || point.size() < 2) continue;
      ring.push_back({bounds::withinMagnitude(read::number(point[0], 0), "_polygons"),
                      bounds::withinMagnitude(read::number(point[1], 0), "_polygons")});
    }
    // Rings of one or two points stay in; ramuTextToCrossSection drops them later.
    if (!ring.empty()) out.push_back(std::move(ring));
  }
  return out;
}

namespace {

// Empty profiles are left out, so an empty result tells merge that this source list gives no area,
// even if it names objects.
std::vector<Profile> profilesOf(BuildContext& context, const json& object, const char* key) {
  std::vector<Profile> out;
  for (const std::string& vid : read::vidList(object, key)) {
    Profile p = context.pipeline.resolve2D(context.document, vid);
    if (!p.isEmpty()) out.push_back(std::move(p));
  }
  return out;
}

Profile copies(const Profile& base, const json& size) {
  const std::string pattern = read::text(size, "copies", "none");
  std::vector<Profile> parts;
  if (pattern == "radial") {
    const int n = bounds::bounded(read::integer(size, "copiesCount", 1), bounds::kCopies, "size.copiesCount");
    // Also keeps n - 1 below from being zero.
    if (n < 2) return base;
    double degrees = read::number(size, "copiesDegree", 360);
    if (degrees == 0) degrees = 360;
    // Both ends of the arc get a copy: 4 copies over 180 degrees stand at 0, 60, 120 and 180.
    for (int i = 0; i < n; ++i) parts.push_back(base.rotated(i * degrees / (n - 1)));
  } else if (pattern == "grid" || pattern == "hex") {
    const int rows = read::integer(size, "copiesRows", 1), columns = read::integer(size, "copiesColumns", 1);
    if (rows <= 1 && columns <= 1) return base;
    // Checked before the loops, so that too large a grid fails before any copy is made.
    bounds::boundedProduct(rows, columns, bounds::kCopies, "size.copiesRows x size.copiesColumns");
    double x = read::number(size, "copiesX", 10), y = read::number(size, "copiesY", 10);
    if (x == 0) x = 10;
    if (y == 0) y = 10;
    for (int r = 0; r < rows; ++r) {
      // Every second row of a hex pattern moves by half a step: with x = 10 and three columns, row
      // 0 stands at 0, 10, 20 and row 1 at 5, 15, 25.
      const double shift = pattern == "hex" && r % 2 == 1 ? x / 2 : 0;
      for (int c = 0; c < columns; ++c) parts.push_back(base.translated({c * x + shift, r * y}));
    }
  } else {
    return base;
  }
  return Profile::unionAll(parts);
}

// The 2D booleans of a "merge2d", then its offset, scale, mirror and copies.
Profile merge(BuildContext& context, const json& object) {
  const std::vector<Profile> unite = profilesOf(context, object, "union");
  const std::vector<Profile> subtract = profilesOf(context, object, "subtract");
  const std::vector<Profile> intersect = profilesOf(context, object, "intersect");
  Profile base = ramuUnion2D(unite);
  // With nothing to cut from, the cutting sources themselves become the base.
  if (!subtract.empty()) base = base.isEmpty() ? ramuUnion2D(subtract) : ramuDifference2D(base, subtract);
  // The base is cut with each source in turn, so what remains lies in all of them; an empty base
  // is replaced by the union of the sources instead.
  if (!intersect.empty()) {
    if (base.isEmpty()) {
      base = ramuUnion2D(intersect);
    } else {
      for (const Profile& p : intersect) base = base.intersection(p);
    }
  }
  if (base.isEmpty()) return base;
  const json& size = read::member(object, "size");
  const double offset = read::number(size, "offset", 0);
  // The offset comes before the scale and is stretched with it: an offset of 2 at scalex 200 moves
  // the sides facing x outwards by 4.
  if (offset != 0) base = roundOffset(base, offset, context.pipeline.defaultCircularSegments());
  double sx = read::number(size, "scalex", 100) / 100, sy = read::number(size, "scaley", 100) / 100;
  // A scale of zero counts as unscaled, as it would flatten the profile to nothing.
  if (sx == 0) sx = 1;
  if (sy == 0) sy = 1;
  if (sx != 1 || sy != 1) base = base.scaled({sx, sy});
  const std::string mirror = read::text(size, "mirror", "none");
  if (mirror == "x") base = base.scaled({-1, 1});
  if (mirror == "y") base = base.scaled({1, -1});
  if (base.isEmpty() || !object.contains("size")) return base;
  return copies(base, size);
}

// A text past the bound fails even where the page, refusing it too, sent no outlines.
void checkTextLength(const std::string& type, const json& object) {
  if (type == "text") bounds::boundedText(read::text(read::member(object, "text"), "content", ""), "text.content");
}

// The 2D form of a text or svg, as flatProfile needs it. Unlike engravingSolid it mirrors y in the
// plane and rounds offsets with the pipeline's segments.
Profile engraving(BuildContext& context, const std::string& type, const json& object) {
  checkTextLength(type, object);
  if (!read::member(object, "_polygons").is_array()) return Profile();
  Profile p = type == "text" ? ramuTextToCrossSection(contoursOf(object)) : ramuSvgToCrossSection(contoursOf(object), 1);
  // Text outlines come laid out downwards from the baseline.
  if (type == "text" && !p.isEmpty()) p = p.scaled({1, -1});
  const double offset = read::number(read::member(object, "size"), "offset", 0);
  if (std::abs(offset) > 1e-9 && !p.isEmpty()) p = roundOffset(p, offset, context.pipeline.defaultCircularSegments());
  return p;
}

// Text and SVG become solid engravings of their own height, placed like any solid afterwards.
Solid engravingSolid(const std::string& type, const json& object) {
  checkTextLength(type, object);
  if (!read::member(object, "_polygons").is_array()) return Solid();
  Profile p = ramuTextToCrossSection(contoursOf(object));
  const json& size = read::member(object, "size");
  const double offset = read::number(size, "offset", 0);
  // Zero segments leave the rounding to the kernel's own rule for the radius, which estimateFlat
  // reckons with as well.
  if (std::abs(offset) > 1e-9) p = roundOffset(p, offset, 0);
  // A height of zero or less still yields a thin solid.
  const double height = std::max(read::number(size, "z", 3), 0.001);
  const Solid solid = Solid::extrude(p, height);
  if (type != "text" || solid.isEmpty()) return solid;
  // Half a turn about x takes (x, y, z) to (x, -y, -z), which sets the text upright without
  // mirroring the solid. It then spans -height to 0, and the shift brings it back to 0 to height.
  return solid.transformed(kernel::Affine::rotationXYZ(180, 0, 0)).translated({0, 0, height});
}

// Objects of the 2D and engraving types before this one: each lies one step higher than the last.
int layerBelow(const json& document, const json& object) {
  const std::string vid = read::text(object, "vid", "");
  int count = 0;
  const json& objects = read::member(document, "objects");
  if (!objects.is_array()) return 0;
  for (const json& other : objects) {
    const std::string other_vid = read::text(other, "vid", "");
    if (other_vid.empty()) continue;
    // Returns before the object counts itself, so the first layered object gets 0. An object
    // without a vid, or one not in the list, ends at -1, which buildFlat takes as no lift.
    if (other_vid == vid) return count;
    count += layeredTypes().count(read::text(other, "type", "")) > 0;
  }
  return -1;
}

}  // namespace

// Values up to 2 cannot make a polygon and mean "not set"; the fallback is returned without a
// bounds check.
int ownSegments(const json& size, int fallback) {
  const int n = read::integer(size, "segments", 0);
  return n <= 2 ? fallback : bounds::bounded(n, bounds::kSegments, "size.segments");
}

bool isPlacedInThePlane(const std::string& type) {
  return type == "rectangle" || type == "circle" || type == "triangle2d" || type == "merge2d" || type == "slice";
}

Profile ramuRectangle(double x, double y, double corner_radius, int segments) {
  // The cap leaves the inner box a positive size: for 100 x 50 a radius of 40 becomes 24.998.
  // Radii below 0.01, negative ones included, give sharp corners.
  double r = std::min(corner_radius, std::max(std::min(x, y) / 2 - 0.002, 0.0));
  if (r < 0.01) r = 0;
  const auto box = [](double w, double h) {
    return Profile::polygon({{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}});
  };
  if (r == 0) return box(x, y);
  // Shrinks the box by the radius and grows it back with round joins: 100 x 50 with radius 10
  // starts as 80 x 30 and ends at 100 x 50 again.
  return roundOffset(box(std::max(x - 2 * r, 0.001), std::max(y - 2 * r, 0.001)), r, segments);
}

Profile ramuCircle(double diameter, int segments) { return Profile::circle(diameter / 2, segments >= 3 ? segments : 0); }

// The right angle sits at the origin. A positive width adds a top edge of that length, making a
// four-cornered shape.
Profile ramuTriangle2D(double x, double y, double width) {
  if (width > 0) return Profile::polygon({{0, 0}, {x, 0}, {width, y}, {0, y}});
  return Profile::polygon({{0, 0}, {x, 0}, {0, y}});
}

Profile ramuTextToCrossSection(const std::vector<kernel::Ring>& contours) {
  std::vector<kernel::Ring> kept;
  for (const kernel::Ring& ring : contours) {
    // Fewer than three points enclose no area.
    if (ring.size() >= 3) kept.push_back(ring);
  }
  return kept.empty() ? Profile() : Profile::fromContours(kept);
}

Profile ramuSvgToCrossSection(const std::vector<kernel::Ring>& contours, double scale) {
  const Profile p = ramuTextToCrossSection(contours);
  return scale == 1 ? p : p.scaled({scale, scale});
}

Profile ramuUnion2D(const std::vector<Profile>& parts) { return parts.empty() ? Profile() : Profile::unionAll(parts); }

Profile ramuDifference2D(const Profile& a, const std::vector<Profile>& tools) {
  return tools.empty() ? a : a.difference(Profile::unionAll(tools));
}

Profile ramuOffset2D(const Profile& profile, double delta, int join_type, double miter_limit, int segments) {
  static const Join joins[] = {Join::Square, Join::Round, Join::Miter, Join::Bevel};
  // The number is an index into joins; one out of range falls back to Round.
  const Join join = join_type >= 0 && join_type < 4 ? joins[join_type] : Join::Round;
  return profile.offset(delta, join, miter_limit, segments);
}

// Gives one list per ring with the coordinates interleaved: x0, y0, x1, y1 and so on.
std::vector<std::vector<double>> crossSectionToPolygons(const Profile& profile) {
  std::vector<std::vector<double>> out;
  for (const kernel::Ring& ring : profile.rings) {
    std::vector<double> flat;
    flat.reserve(2 * ring.size());
    for (const kernel::Vec2& p : ring) flat.insert(flat.end(), {p.x, p.y});
    out.push_back(std::move(flat));
  }
  return out;
}

// Builds the profile and then applies the object's own move. Unknown types, sides of zero or less
// and a slice without a shell give an empty profile, not an error.
Profile flatProfile(BuildContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  const int segments = context.pipeline.defaultCircularSegments();
  Profile p;
  if (type == "rectangle") {
    const double x = read::number(size, "x", read::number(size, "width", 100));
    const double y = read::number(size, "y", read::number(size, "height", 50));
    // Moves the centred rectangle so that its lower left corner is at the origin, the point it
    // later turns about; a circle stays centred there.
    if (x > 0 && y > 0) p = ramuRectangle(x, y, read::number(size, "corners", 0), segments).translated({x / 2, y / 2});
  } else if (type == "circle") {
    p = ramuCircle(read::dimension(size, "diameter", 50), ownSegments(size, segments));
  } else if (type == "triangle2d") {
    const double x = read::number(size, "x", 100), y = read::number(size, "y", 50);
    if (x > 0 && y > 0) p = ramuTriangle2D(x, y, read::number(size, "width", 0));
  } else if (type == "merge2d") {
    p = merge(context, object);
  } else if (type == "text" || type == "svg") {
    p = engraving(context, type, object);
  } else if (type == "slice") {
    const std::string shell = read::text(object, "outershell", "");
    if (!shell.empty()) p = context.pipeline.buildObject(context.document, shell).slice(read::number(size, "z", 0));
  }
  if (p.isEmpty()) return p;
  const json& move = read::member(object, "move");
  const double turn = read::number(move, "rotate", 0), dx = read::number(move, "x", 0), dy = read::number(move, "y", 0);
  // Turning goes first because it is about the origin: with rotate 90 and x 10 the origin of the
  // shape lands at (10, 0), while the other order would swing it to (0, 10).
  if (turn != 0) p = p.rotated(turn);
  if (dx != 0 || dy != 0) p = p.translated({dx, dy});
  return p;
}

Solid buildFlat(BuildContext& context, const std::string& type, const json& object) {
  if (type == "text" || type == "svg") return engravingSolid(type, object);
  const Profile profile = flatProfile(context, type, object);
  const double thickness = context.pipeline.plateThickness2D();
  // The plain plate is built first because its bounds decide whether refining is allowed; it is
  // also the result when it is not.
  const Solid plate = Solid::extrude(profile, thickness);
  if (plate.isEmpty()) return plate;
  const int below = layerBelow(context.document, object);
  const kernel::Vec3 lift{0, 0, below < 0 ? 0 : (below + 1) * kLayerStep};
  // A circle's own segment count can switch refining on or off for that circle alone.
  const int segments = type == "circle" ? ownSegments(read::member(object, "size"), context.pipeline.defaultCircularSegments())
                                        : context.pipeline.defaultCircularSegments();
  const kernel::Box3 box = plate.bounds();
  if (!refinesFlatPlate(segments, box.max.x - box.min.x, box.max.y - box.min.y)) return plate.translated(lift);
  return Solid::extrudeRefined(profile, thickness, kRefineEdge).translated(lift);
}

// Needs at least 32 segments and a bounded number of kRefineEdge squares over the box.
// estimateFlat asks the same question, so estimate and build agree on the rule.
bool refinesFlatPlate(int segments, double width, double height) {
  // Refining lays the plate out in triangles of edges up to kRefineEdge, a count that grows with the area: a
  // larger plate keeps its few triangles (the same shape).
  return segments >= 32 && std::ceil(width / kRefineEdge) * std::ceil(height / kRefineEdge) <= bounds::kRefinedPieces;
}

}  // namespace pipeline
