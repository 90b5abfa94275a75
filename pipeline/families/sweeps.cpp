/*
 * Turns 2D profiles into solids by revolving them, lofting between two of them, or extruding them
 * with or without a twist. buildSweep resolves the ids an object names into profiles, joins them
 * flat and hands them to the routine for its type. estimateSweep forecasts the triangles of the
 * same shapes from point counts alone. Both paths share the helpers for segments, slices and
 * triangle bounds, so a change to how a shape is meshed has to be carried into its estimate. Lofts
 * need the most preparation: rings are paired by area, brought to equal point counts and aligned
 * before the walls are made.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "families/families.h"
#include "kernel/portable_math.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

using kernel::Profile;
using kernel::Ring;
using kernel::Solid;
using kernel::Vec2;

// Holes count along with outlines, since each ring is swept into walls: a square with a triangular
// hole gives 7.
std::size_t pointsOf(const Profile& profile) {
  std::size_t count = 0;
  for (const Ring& ring : profile.rings) count += ring.size();
  return count;
}

// The search for the best start in matched compares up to n * n point pairs, so n is capped. Rings
// of 32 and 48 points meet at 96 and are split exactly; 127 and 128 would need 16256, so both are
// resampled to 512 instead.
constexpr std::size_t kMostEdgePoints = 8192;
constexpr std::size_t kEvenPoints = 512;

// Every edge split into `parts` equal pieces; the given points stay.
Ring splitEdges(const Ring& ring, std::size_t parts) {
  Ring out;
  out.reserve(ring.size() * parts);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    // The modulo closes the ring: the last point's edge runs back to the first. Each edge emits
    // its start but not its end, so no point appears twice.
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    for (std::size_t k = 0; k < parts; ++k) {
      const double f = static_cast<double>(k) / parts;
      out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
    }
  }
  return out;
}

// count points spaced evenly along the ring's length, starting at its first point.
Ring resampled(const Ring& ring, std::size_t count) {
  // Running length at each corner, with one entry more than the ring has points; the last is the
  // whole perimeter.
  std::vector<double> at{0};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    at.push_back(at.back() + kernel::portable::hypot(b.x - a.x, b.y - a.y));
  }
  Ring out;
  std::size_t edge = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // For a square of side 10 and 8 points, k = 3 gives s = 15: edge 1 starts at 10, so f is 0.5
    // and the point lies halfway along it. Since k stays below count, the first point is not
    // repeated at the end. Original corners survive only where a sample happens to land on them.
    const double s = at.back() * k / count;
    while (edge + 1 < ring.size() && at[edge + 1] <= s) ++edge;
    const double length = at[edge + 1] - at[edge];
    // Repeated points make an edge of length 0, which must not be divided by.
    const double f = length > 0 ? (s - at[edge]) / length : 0;
    const Vec2 a = ring[edge], b = ring[(edge + 1) % ring.size()];
    out.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
  }
  return out;
}

// The rings of a profile with at least 3 points, largest area first.
std::vector<Ring> contoursBySize(const Profile& p) {
  std::vector<Ring> out;
  for (const Ring& ring : p.rings) {
    if (ring.size() >= 3) out.push_back(ring);
  }
  // The absolute area ranks holes, whose signed area is negative, together with outlines. A stable
  // sort keeps rings of equal area in their given order, so their pairing does not vary.
  std::stable_sort(out.begin(), out.end(),
                   [](const Ring& a, const Ring& b) { return std::abs(kernel::signedArea(a)) > std::abs(kernel::signedArea(b)); });
  return out;
}

// Bottom and top contour brought to the same point count, the top renumbered to start nearest the bottom's
// first point (after the shift).
std::pair<Ring, Ring> matched(Ring bottom, Ring top, double dx, double dy) {
  // Both rings must run the same way round, or no shift of the start could line them up.
  if ((kernel::signedArea(bottom) < 0) != (kernel::signedArea(top) < 0)) std::reverse(top.begin(), top.end());
  // Neither size may be 0 here; contoursBySize guarantees at least 3. With 4 and 6 points n is 12:
  // each bottom edge is cut into 3 and each top edge into 2, so all given corners stay.
  const std::size_t n = std::lcm(bottom.size(), top.size());
  if (n <= kMostEdgePoints) {
    bottom = splitEdges(bottom, n / bottom.size());
    top = splitEdges(top, n / top.size());
  } else {
    bottom = resampled(bottom, kEvenPoints);
    top = resampled(top, kEvenPoints);
  }
  const std::size_t count = bottom.size();
  std::size_t best_shift = 0;
  double best = INFINITY;
  for (std::size_t s = 0; s < count; ++s) {
    double sum = 0;
    // Sums squared distances for this start and stops as soon as it can no longer win. On a tie
    // the smaller shift stays, because only a strictly smaller sum replaces the best.
    for (std::size_t i = 0; i < count && sum < best; ++i) {
      const Vec2 t = top[(i + s) % count];
      const double ex = t.x + dx - bottom[i].x, ey = t.y + dy - bottom[i].y;
      sum += ex * ex + ey * ey;
    }
    if (sum < best) best = sum, best_shift = s;
  }
  // From here on bottom[i] and top[i] belong together; the loft relies on that order.
  std::rotate(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(best_shift), top.end());
  return {std::move(bottom), std::move(top)};
}

// The order matters: the shift comes before the tilt, so a top moved by dy swings about the x axis
// at that distance, and the lift comes last, so the tilt's axis lies at the top's height rather
// than at the ground.
kernel::Affine topPlacement(double height, double dx, double dy, double tilt_degrees) {
  return kernel::Affine::translation({dx, dy, 0})
      .then(kernel::Affine::rotationXYZ(tilt_degrees, 0, 0))
      .then(kernel::Affine::translation({0, 0, height}));
}

// A mesh the sweep made itself counts only when it is closed; then it is turned outwards.
Solid checked(const Solid& mesh) {
  // The status is not handed on; buildLoft recognises a failed mesh by isEmpty() alone.
  kernel::MeshStatus status{};
  return Solid::fromImportedMesh(mesh.vertices(), mesh.triangles(), status);
}

// Outer rings joined with the inner rings run backwards: one mesh with walls inside and out.
Solid hollowLoft(const Profile& outer_bottom, const Profile& outer_top, const Profile& inner_bottom,
                 const Profile& inner_top, double height, double dx, double dy, double tilt) {
  std::vector<Ring> bottoms, tops;
  const auto add = [&](const Profile& b, const Profile& t, bool backwards) {
    const std::vector<Ring> bs = contoursBySize(b), ts = contoursBySize(t);
    // Rings pair up by area rank, and those without a partner on the other side are left out.
    for (std::size_t i = 0; i < std::min(bs.size(), ts.size()); ++i) {
      auto [bottom, top] = matched(bs[i], ts[i], dx, dy);
      // Both rings are reversed, and only after matching: point i moves to n - 1 - i in each, so
      // the pairs hold while the walls turn to face the cavity.
      if (backwards) {
        std::reverse(bottom.begin(), bottom.end());
        std::reverse(top.begin(), top.end());
      }
      bottoms.push_back(std::move(bottom));
      tops.push_back(std::move(top));
    }
  };
  add(outer_bottom, outer_top, false);
  add(inner_bottom, inner_top, true);
  if (bottoms.empty()) return Solid();
  return checked(Solid::loft(bottoms, tops, topPlacement(height, dx, dy, tilt)));
}

// Empty profiles are dropped, so the result may be shorter than the list of ids and its positions
// do not correspond to it.
std::vector<Profile> profilesOf(BuildContext& context, const std::vector<std::string>& vids) {
  std::vector<Profile> out;
  for (const std::string& vid : vids) {
    Profile p = context.pipeline.resolve2D(context.document, vid);
    if (!p.isEmpty()) out.push_back(std::move(p));
  }
  return out;
}

// Entries that are vid texts or records holding a vid.
std::vector<std::string> entryVids(const json& object, const char* key) {
  std::vector<std::string> out;
  const json& list = read::member(object, key);
  if (!list.is_array()) return out;
  for (const json& entry : list) out.push_back(entry.is_string() ? entry.get<std::string>() : read::text(entry, "vid", ""));
  return out;
}

// Lofts the joined bottom to the joined top, then gives the result a wall if one is asked for. A
// positive wall grows inwards from the drawn outline, a negative one outwards.
Solid buildLoft(BuildContext& context, const json& object) {
  const std::vector<Profile> bottoms = profilesOf(context, read::vidList(object, "bottom"));
  const std::vector<Profile> tops = profilesOf(context, read::vidList(object, "top"));
  if (bottoms.empty() || tops.empty()) return Solid();
  const Profile bottom = Profile::unionAll(bottoms), top = Profile::unionAll(tops);
  const json& size = read::member(object, "size");
  const double height = read::number(size, "height", 10, 0.0001), dx = read::number(size, "x", 0);
  const double dy = read::number(size, "y", 0), tilt = read::number(size, "rotate", 0), wall = read::number(size, "wall", 0);
  const Solid solid = ramuLoft(bottom, top, height, dx, dy, tilt, 32);
  if (std::abs(wall) <= 1e-9 || solid.isEmpty()) return solid;
  const int segments = context.pipeline.defaultCircularSegments();
  // Despite the name this enlarges the profile when wall is negative: -2 gives an offset of +2,
  // and the drawn shape then becomes the cavity.
  const auto shrunk = [&](const Profile& p) { return p.offset(-wall, kernel::Join::Round, 2, segments); };
  const Solid hollow = wall > 0 ? hollowLoft(bottom, top, shrunk(bottom), shrunk(top), height, dx, dy, tilt)
                                : hollowLoft(shrunk(bottom), shrunk(top), bottom, top, height, dx, dy, tilt);
  if (!hollow.isEmpty()) return hollow;
  // Reached when the combined mesh came out empty: the second loft is made by itself and the
  // smaller solid is cut from the larger in 3D.
  const Solid inner = ramuLoft(shrunk(bottom), shrunk(top), height, dx, dy, tilt, 32);
  if (inner.isEmpty()) return solid;
  return wall > 0 ? solid.difference(inner) : inner.difference(solid);
}

// Two triangles per point of the profile and step of the turn.
double latheTriangles(double points, int segments) {
  const double triangles = 2.0 * points * segments;
  bounds::boundedTriangles(triangles, "a lathe profile of " + formatNumberText(points) + " points turned in " +
                                          std::to_string(segments) + " segments");
  return triangles;
}

// Walls of every slice and the two caps.
double twistTriangles(double points, double rings, int slices) {
  // prismTriangles already holds one layer of walls, 2 per point; taking that off leaves the caps.
  // With one slice the total equals the plain prism's.
  const double triangles = 2.0 * points * slices + prismTriangles(points, rings) - 2.0 * points;
  bounds::boundedTriangles(triangles, "a twisted extrusion of " + formatNumberText(points) + " points in " +
                                          std::to_string(slices) + " slices");
  return triangles;
}

// The points of the rings a loft matches: their common multiple, or an even count where that is too many.
double loftPoints(double bottom, double top) {
  // Without points on either side there is nothing to match. Otherwise the limit is the same as in
  // matched, so the estimate switches to the even count where the build does.
  if (bottom < 1 || top < 1) return 0;
  const std::size_t n = std::lcm(static_cast<std::size_t>(bottom), static_cast<std::size_t>(top));
  return n <= kMostEdgePoints ? static_cast<double>(n) : static_cast<double>(kEvenPoints);
}

}  // namespace

Solid ramuLathe(const std::vector<Profile>& outer, const std::vector<Profile>& inner, int segments) {
  // Turning commutes with 2D booleans at a shared segment count (every half-plane through the axis cuts the
  // solid in the profile scaled along x), so the profiles are combined flat and turned once: the same solid
  // without 3D booleans on coincident surfaces. A normalised profile's holes turn into hollows.
  const Profile profile = ramuDifference2D(ramuUnion2D(outer), inner);
  // Called for its check, not its result: the bound has to be tested before revolve makes the
  // mesh.
  latheTriangles(static_cast<double>(pointsOf(profile)), segments);
  return Solid::revolve(profile, segments);
}

Solid ramuLoft(const Profile& bottom, const Profile& top, double height, double dx, double dy, double tilt_degrees,
               int /*count*/) {
  if (bottom.isEmpty() || top.isEmpty() || height <= 0) return Solid();
  const std::vector<Ring> bs = contoursBySize(bottom), ts = contoursBySize(top);
  if (bs.empty() || ts.empty()) return Solid();
  std::vector<Ring> bottoms, tops;
  // Outline meets outline and hole meets hole only through their rank by area; position and
  // nesting play no part. A bottom with two holes over which the top has one loses its smallest
  // ring.
  for (std::size_t i = 0; i < std::min(bs.size(), ts.size()); ++i) {
    auto [b, t] = matched(bs[i], ts[i], dx, dy);
    bottoms.push_back(std::move(b));
    tops.push_back(std::move(t));
  }
  return checked(Solid::loft(bottoms, tops, topPlacement(height, dx, dy, tilt_degrees)));
}

Solid ramuExtrudeTwist(const Profile& profile, double height, double twist_degrees, int slices, int /*segments*/) {
  if (profile.isEmpty() || height <= 0) return Solid();
  twistTriangles(static_cast<double>(pointsOf(profile)), static_cast<double>(profile.rings.size()), std::max(slices, 1));
  return Solid::extrude(profile, height, std::max(slices, 1), twist_degrees);
}

namespace {

// A count of 2 or less, or none, means twice the default, so 32 becomes 64. A count given by the
// object is used undoubled, subject to the bound.
int latheSegments(const json& size, int default_segments) {
  const int own = read::integer(size, "segments", 0);
  return own <= 2 ? 2 * default_segments : bounds::bounded(own, bounds::kSegments, "size.segments");
}

// A twisted extrusion's slices; none without a twist.
int twistSlices(const json& size) {
  // 0 is the signal for a plain extrusion, read by buildSweep and estimateSweep alike. A written 0
  // for slices therefore becomes 20 below, and the final max keeps twisted shapes at 1 or more.
  if (std::abs(read::number(size, "twist", 0)) < 1e-9) return 0;
  int slices = read::integer(size, "slices", 20);
  if (slices == 0) slices = 20;
  return std::max(bounds::bounded(slices, bounds::kSlices, "size.slices"), 1);
}

}  // namespace

// Types other than lathe and loft are extruded.
Solid buildSweep(BuildContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  if (type == "lathe") {
    return ramuLathe(profilesOf(context, read::vidList(object, "outcut")), profilesOf(context, entryVids(object, "innercuts")),
                     latheSegments(size, context.pipeline.defaultCircularSegments()));
  }
  if (type == "loft") return buildLoft(context, object);
  const std::vector<Profile> sources = profilesOf(context, read::vidList(object, "baseObjects"));
  if (sources.empty()) return Solid();
  const Profile base = Profile::unionAll(sources);
  const double height = read::number(size, "height", 10, 0.0001), twist = read::number(size, "twist", 0);
  const int slices = twistSlices(size);
  if (slices == 0) return Solid::extrude(base, height);
  return ramuExtrudeTwist(base, height, twist, slices, context.pipeline.defaultCircularSegments());
}

Cost estimateSweep(EstimateContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  if (type == "lathe") {
    // Outer and inner ids are costed as one list because ramuLathe merges them into a single flat
    // profile before turning it.
    std::vector<std::string> vids = read::vidList(object, "outcut");
    const std::vector<std::string> inner = entryVids(object, "innercuts");
    vids.insert(vids.end(), inner.begin(), inner.end());
    const ProfileCost profile = context.profilesTogether(vids);
    const int segments = latheSegments(size, context.segments());
    return {profile.triangles + (profile.points > 0 ? latheTriangles(profile.points, segments) : 0), 1};
  }
  if (type == "loft") {
    const ProfileCost bottom = context.profilesTogether(read::vidList(object, "bottom"));
    const ProfileCost top = context.profilesTogether(read::vidList(object, "top"));
    // Walls and caps of the matched rings, twice with a wall of its own.
    const double walls = std::abs(read::number(size, "wall", 0)) > 1e-9 ? 2 : 1;
    const double n = loftPoints(bottom.points, top.points);
    // A ring of n points has 2n wall triangles and two caps of n - 2, together 4n - 4: 44 for n =
    // 12, or 88 with a wall.
    return {bottom.triangles + top.triangles + (n > 0 ? walls * (4 * n - 4) : 0), 1};
  }
  const ProfileCost base = context.profilesTogether(read::vidList(object, "baseObjects"));
  if (base.points <= 0) return {base.triangles, 1};
  const int slices = twistSlices(size);
  // The same choice on slices as in buildSweep; the two must stay in step.
  return {base.triangles + (slices == 0 ? prismTriangles(base.points, base.rings) : twistTriangles(base.points, base.rings, slices)), 1};
}

}  // namespace pipeline
