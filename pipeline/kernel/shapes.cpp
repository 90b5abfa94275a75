#include <algorithm>
#include <array>
#include <cmath>

#include "kernel/internal.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint32_t index(std::size_t i) { return static_cast<std::uint32_t>(i); }

// Calls visit(a, b) for every edge of the profile's rings, a and b counting the points of all rings.
template <class Visit>
void forEachEdge(const Profile& profile, Visit visit) {
  std::size_t first = 0;
  for (const auto& ring : profile.rings) {
    for (std::size_t j = 0; j < ring.size(); ++j) visit(first + j, first + (j + 1) % ring.size());
    first += ring.size();
  }
}

// Outward walls between two copies of every ring: `lower` and `upper` give the vertex index of point j.
// Only the edges from point a to point b that `keep`(a, b) accepts get walls.
template <class Lower, class Upper, class Keep>
void addWalls(const Profile& profile, Lower lower, Upper upper, std::vector<Triangle>& out, Keep keep) {
  forEachEdge(profile, [&](std::size_t a, std::size_t b) {
    if (!keep(a, b)) return;
    // Corners on a revolution's axis are one vertex: the triangles they collapse are left out.
    for (const Triangle t : {Triangle{lower(a), lower(b), upper(b)}, Triangle{lower(a), upper(b), upper(a)}}) {
      if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.push_back(t);
    }
  });
}

template <class Lower, class Upper>
void addWalls(const Profile& profile, Lower lower, Upper upper, std::vector<Triangle>& out) {
  addWalls(profile, lower, upper, out, [](std::size_t, std::size_t) { return true; });
}

// The inside of a convex ring of n corners as a zig-zag strip, counter-clockwise like the ring. No corner
// joins more than four triangles: the hub of a fan, shared by two coincident caps, makes their boolean
// crawl through every pair of its triangles.
std::vector<std::array<std::size_t, 3>> convexStrip(std::size_t n) {
  std::vector<std::array<std::size_t, 3>> out;
  std::size_t low = 0, high = n - 1;
  for (bool from_low = true; high - low >= 2; from_low = !from_low) {
    if (from_low) {
      out.push_back({low, low + 1, high});
      ++low;
    } else {
      out.push_back({low, high - 1, high});
      --high;
    }
  }
  return out;
}

}  // namespace

int defaultSegments(double radius) {
  const double circumference = 2 * kPi * std::abs(radius);
  const int n = std::clamp(static_cast<int>(std::ceil(circumference)), 8, 36);
  return (n + 3) / 4 * 4;
}

Profile Profile::circle(double radius, int segments, Vec2 centre) {
  if (radius <= 0) return {};
  const int n = segments >= 3 ? segments : defaultSegments(radius);
  std::vector<Vec2> ring;
  ring.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Vec2 d = directionAt(360.0 * i / n);
    ring.push_back({centre.x + radius * d.x, centre.y + radius * d.y});
  }
  return Profile{{std::move(ring)}};
}

Profile Profile::polygon(std::vector<Vec2> points) {
  if (points.size() < 3) return {};
  if (signedArea(points) < 0) std::reverse(points.begin(), points.end());
  return Profile{{std::move(points)}};
}

Solid Solid::cube(Vec3 s, bool centred) {
  std::vector<Vec3> v;
  for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? s.x : 0, (i & 2) ? s.y : 0, (i & 4) ? s.z : 0});
  std::vector<Triangle> t{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  const Solid box = fromMesh(std::move(v), std::move(t));
  return centred ? box.translated({-s.x / 2, -s.y / 2, -s.z / 2}) : box;
}

Solid Solid::cylinder(double height, double radius_bottom, double radius_top, int segments) {
  radius_bottom = std::max(radius_bottom, 0.0);
  radius_top = std::max(radius_top, 0.0);
  if (height <= 0 || (radius_bottom == 0 && radius_top == 0)) return Solid();
  const int n = segments >= 3 ? segments : defaultSegments(std::max(radius_bottom, radius_top));
  const Profile unit = Profile::circle(1, n);
  const auto& ring = unit.rings.front();
  std::vector<Vec3> v;
  std::vector<Triangle> t;
  // A ring of radius 0 is one apex vertex.
  const auto addRing = [&](double r, double z) {
    const std::size_t first = v.size();
    if (r == 0) {
      v.push_back({0, 0, z});
    } else {
      for (const Vec2& p : ring) v.push_back({r * p.x, r * p.y, z});
    }
    return first;
  };
  const std::size_t bottom = addRing(radius_bottom, 0), top = addRing(radius_top, height);
  const auto at = [&](std::size_t first, double r, std::size_t j) { return index(r == 0 ? first : first + j % n); };
  for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
    const std::uint32_t b0 = at(bottom, radius_bottom, j), b1 = at(bottom, radius_bottom, j + 1);
    const std::uint32_t t0 = at(top, radius_top, j), t1 = at(top, radius_top, j + 1);
    if (radius_bottom > 0) t.push_back({b0, b1, t1});
    if (radius_top > 0) t.push_back({b0, t1, t0});
  }
  for (const auto& [a, b, c] : convexStrip(static_cast<std::size_t>(n))) {
    if (radius_bottom > 0) t.push_back({index(bottom + a), index(bottom + c), index(bottom + b)});
    if (radius_top > 0) t.push_back({index(top + a), index(top + b), index(top + c)});
  }
  return fromMesh(std::move(v), std::move(t));
}

Solid Solid::sphere(double radius, int segments) {
  if (radius <= 0) return Solid();
  const int n = segments >= 3 ? segments : defaultSegments(radius);
  const int bands = std::max(2, (n + 1) / 2);
  std::vector<Vec3> v{{0, 0, radius}};
  for (int k = 1; k < bands; ++k) {
    const Vec2 polar = directionAt(180.0 * k / bands);
    for (int i = 0; i < n; ++i) {
      const Vec2 d = directionAt(360.0 * i / n);
      v.push_back({radius * polar.y * d.x, radius * polar.y * d.y, radius * polar.x});
    }
  }
  v.push_back({0, 0, -radius});
  const std::uint32_t south = index(v.size() - 1);
  const auto at = [&](int ring, int i) { return index(1 + static_cast<std::size_t>(ring) * n + i % n); };
  std::vector<Triangle> t;
  for (int i = 0; i < n; ++i) {
    t.push_back({0, at(0, i), at(0, i + 1)});
    for (int k = 0; k + 1 < bands - 1; ++k) {
      t.push_back({at(k, i), at(k + 1, i), at(k + 1, i + 1)});
      t.push_back({at(k, i), at(k + 1, i + 1), at(k, i + 1)});
    }
    t.push_back({south, at(bands - 2, i + 1), at(bands - 2, i)});
  }
  return fromMesh(std::move(v), std::move(t));
}

// Caps of a profile's copies: `lower` faces down, `upper` up.
void addCaps(const Profile& profile, std::size_t lower, std::size_t upper, std::vector<Triangle>& out) {
  for (const Triangle& cap : triangulate(profile)) {
    out.push_back({index(cap[0] + lower), index(cap[2] + lower), index(cap[1] + lower)});
    out.push_back({index(cap[0] + upper), index(cap[1] + upper), index(cap[2] + upper)});
  }
}

std::size_t pointCount(const Profile& profile) {
  std::size_t count = 0;
  for (const auto& ring : profile.rings) count += ring.size();
  return count;
}

Solid Solid::extrude(const Profile& profile, double height, int divisions, double twist_degrees) {
  if (profile.isEmpty() || height <= 0) return Solid();
  divisions = std::max(divisions, 1);
  const std::size_t count = pointCount(profile);
  std::vector<Vec3> v;
  v.reserve(count * (divisions + 1));
  for (int k = 0; k <= divisions; ++k) {
    const Vec2 d = directionAt(twist_degrees * k / divisions);
    const double c = d.x, s = d.y;
    for (const auto& ring : profile.rings)
      for (const Vec2& p : ring) v.push_back({c * p.x - s * p.y, s * p.x + c * p.y, height * k / divisions});
  }
  std::vector<Triangle> t;
  addCaps(profile, 0, count * divisions, t);
  for (int k = 0; k < divisions; ++k) {
    const std::size_t here = count * k, above = count * (k + 1);
    addWalls(profile, [&](std::size_t j) { return index(here + j); }, [&](std::size_t j) { return index(above + j); }, t);
  }
  return fromMesh(std::move(v), std::move(t));
}

namespace {

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
  return portable::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The corners of a triangular lattice of spacing a over the profile's box, less those nearer to an edge of
// its rings than a / 4 (they would make slivers with it). Each edge is filed under the cells of spacing a
// within that distance of it, so every corner looks at the edges of its own cell only.
std::vector<Vec2> latticeInside(const Profile& profile, double a) {
  Vec2 low = profile.rings.front().front(), high = low;
  for (const auto& ring : profile.rings) {
    for (const Vec2& p : ring) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
  }
  const double clearance = a / 4;
  const auto columns = static_cast<std::size_t>((high.x - low.x) / a) + 1;
  const auto rows = static_cast<std::size_t>((high.y - low.y) / a) + 1;
  const auto cell = [&](double v, double from, std::size_t count) {
    return static_cast<std::size_t>(std::clamp((v - from) / a, 0.0, static_cast<double>(count - 1)));
  };
  std::vector<std::vector<std::pair<Vec2, Vec2>>> edges(columns * rows);
  for (const auto& ring : profile.rings) {
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const Vec2 p = ring[j], q = ring[(j + 1) % ring.size()];
      const std::size_t x0 = cell(std::min(p.x, q.x) - clearance, low.x, columns);
      const std::size_t x1 = cell(std::max(p.x, q.x) + clearance, low.x, columns);
      const std::size_t y0 = cell(std::min(p.y, q.y) - clearance, low.y, rows);
      const std::size_t y1 = cell(std::max(p.y, q.y) + clearance, low.y, rows);
      for (std::size_t cx = x0; cx <= x1; ++cx) {
        for (std::size_t cy = y0; cy <= y1; ++cy) edges[cx * rows + cy].push_back({p, q});
      }
    }
  }
  std::vector<Vec2> out;
  const double row_height = a * std::sqrt(3.0) / 2;
  for (std::size_t j = 0; low.y + j * row_height <= high.y; ++j) {
    for (std::size_t i = 0; low.x + (i + 0.5 * (j % 2)) * a <= high.x; ++i) {
      const Vec2 p{low.x + (i + 0.5 * (j % 2)) * a, low.y + j * row_height};
      const auto& near = edges[cell(p.x, low.x, columns) * rows + cell(p.y, low.y, rows)];
      const auto close = [&](const auto& e) { return distanceToSegment(p, e.first, e.second) < clearance; };
      if (std::none_of(near.begin(), near.end(), close)) out.push_back(p);
    }
  }
  return out;
}

// The profile with every edge longer than a split into equal pieces. The points are reckoned from the same
// end of an edge whichever way it runs, so an edge run there and back (a slit an offset leaves) splits at the
// same points both ways.
Profile withShortEdges(const Profile& profile, double a) {
  Profile out;
  for (const auto& ring : profile.rings) {
    Ring split;
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const Vec2 p = ring[j], q = ring[(j + 1) % ring.size()];
      const int pieces = std::max(1, static_cast<int>(std::ceil(portable::hypot(q.x - p.x, q.y - p.y) / a)));
      const bool forwards = p.x != q.x ? p.x < q.x : p.y < q.y;
      const Vec2 from = forwards ? p : q, to = forwards ? q : p;
      for (int k = 0; k < pieces; ++k) {
        const int at = forwards ? k : pieces - k;
        const Vec2 between{from.x + (to.x - from.x) * at / pieces, from.y + (to.y - from.y) * at / pieces};
        split.push_back(k == 0 ? p : between);
      }
    }
    out.rings.push_back(std::move(split));
  }
  return out;
}

}  // namespace

Solid Solid::extrudeRefined(const Profile& outline, double height, double max_edge) {
  if (outline.isEmpty() || height <= 0 || !(max_edge > 0)) return Solid();
  // Just under the limit, so that the lattice's own edges need no splitting.
  const double a = max_edge * (1 - 1e-6);
  Profile profile = withShortEdges(outline, a);
  const std::vector<Vec2> inner = latticeInside(profile, a);
  std::vector<Triangle> caps;
  try {
    caps = triangulate(profile, inner);
  } catch (const CrossingRings&) {
    // Pieces of edges that lay all but on one another crossed where they were rounded: the outline's own
    // edges go in whole, to be split with their triangles below.
    profile = outline;
    caps = triangulate(profile, inner);
  }
  const std::size_t count = pointCount(profile) + inner.size();
  std::vector<Vec3> v;
  v.reserve(2 * count);
  for (const double z : {0.0, height}) {
    for (const auto& ring : profile.rings)
      for (const Vec2& p : ring) v.push_back({p.x, p.y, z});
    for (const Vec2& p : inner) v.push_back({p.x, p.y, z});
  }
  // The walls stand on the caps' border: the sides of cap triangles that no other cap triangle runs back.
  // Pieces of edges that lie all but on one another can meet in one point, which the caps make one corner,
  // or a corner can lie on another piece, which the caps split there: walls along the rings would miss both.
  const auto key = [](std::uint64_t from, std::uint64_t to) { return from << 32 | to; };
  std::vector<std::uint64_t> sides;
  for (const Triangle& cap : caps) {
    for (int k = 0; k < 3; ++k) sides.push_back(key(cap[k], cap[(k + 1) % 3]));
  }
  std::sort(sides.begin(), sides.end());
  const auto top = [&](std::uint32_t j) { return index(j + count); };
  std::vector<Triangle> t;
  for (const Triangle& cap : caps) {
    t.push_back({cap[0], cap[2], cap[1]});
    t.push_back({top(cap[0]), top(cap[1]), top(cap[2])});
  }
  for (const Triangle& cap : caps) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t p = cap[k], q = cap[(k + 1) % 3];
      if (std::binary_search(sides.begin(), sides.end(), key(q, p))) continue;
      t.push_back({p, q, top(q)});
      t.push_back({p, top(q), top(p)});
    }
  }
  // Lattice corners outside the profile and points the caps merged belong to no triangle.
  dropUnusedVertices(v, t);
  return fromMesh(std::move(v), std::move(t)).refined(max_edge);
}

Solid Solid::loft(const std::vector<Ring>& bottom, const std::vector<Ring>& top, const Affine& top_placement) {
  const Profile lower{bottom}, upper{top};
  if (lower.isEmpty() || pointCount(lower) != pointCount(upper)) return Solid();
  const std::size_t count = pointCount(lower);
  std::vector<Vec3> v;
  v.reserve(2 * count);
  for (const auto& ring : bottom)
    for (const Vec2& p : ring) v.push_back({p.x, p.y, 0});
  for (const auto& ring : top)
    for (const Vec2& p : ring) v.push_back(top_placement.apply({p.x, p.y, 0}));
  std::vector<Triangle> t;
  for (const Triangle& cap : triangulate(lower)) t.push_back({cap[0], cap[2], cap[1]});
  for (const Triangle& cap : triangulate(upper)) {
    t.push_back({index(cap[0] + count), index(cap[1] + count), index(cap[2] + count)});
  }
  addWalls(lower, [](std::size_t j) { return index(j); }, [&](std::size_t j) { return index(j + count); }, t);
  return fromMesh(std::move(v), std::move(t));
}

namespace {

// One ring of a bevelled prism: its points at the bevel's foot (each repeated once per top point of its corner,
// so the walls pair point with point) and at the top, and the original point of every foot point.
struct BevelRing {
  Ring foot, top;
  std::vector<std::size_t> owner;
};

// The ring offset by delta (the region grown when delta > 0); false when an edge has no length or a corner
// is a spike whose offset edges never meet.
bool bevelRing(const Ring& ring, double delta, int segments, BevelRing& out) {
  const std::size_t count = ring.size();
  const double side = delta > 0 ? 1 : -1, r = std::abs(delta);
  std::vector<Vec2> normal(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % count];
    const double dx = b.x - a.x, dy = b.y - a.y, length = portable::hypot(dx, dy);
    if (length == 0) return false;
    normal[i] = {side * dy / length, -side * dx / length};
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 v = ring[i], before = normal[(i + count - 1) % count], after = normal[i];
    const double cross = before.x * after.y - before.y * after.x, dot = before.x * after.x + before.y * after.y;
    if (cross * side > 0) {
      const double angle = portable::atan2(cross, dot);
      const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(angle) / (2 * kPi) * segments)));
      for (int k = 0; k <= steps; ++k) {
        const double a = angle * k / steps, c = portable::cos(a), s = portable::sin(a);
        out.foot.push_back(v);
        out.owner.push_back(i);
        out.top.push_back({v.x + r * (c * before.x - s * before.y), v.y + r * (s * before.x + c * before.y)});
      }
    } else {
      if (1 + dot < 1e-9) return false;
      out.foot.push_back(v);
      out.owner.push_back(i);
      out.top.push_back({v.x + r * (before.x + after.x) / (1 + dot), v.y + r * (before.y + after.y) / (1 + dot)});
    }
  }
  return true;
}

bool nearlyEqual(double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)); }

// Rings that neither cross nor overlap: the region they wind round has the area of their signed areas summed.
bool ringsApart(const std::vector<Ring>& rings) {
  std::vector<WeightedRing> weighted;
  double sum = 0;
  for (const Ring& ring : rings) {
    weighted.push_back({&ring, 1});
    sum += signedArea(ring);
  }
  return nearlyEqual(windingRegion(weighted, Fill::Positive).area(), sum);
}

}  // namespace

Solid Solid::bevelledPrism(const Profile& profile, const std::vector<double>& deltas, double height, int segments) {
  if (profile.isEmpty() || height <= 0 || deltas.size() != profile.rings.size()) return Solid();
  std::vector<BevelRing> bevels(profile.rings.size());
  Profile upper;
  for (std::size_t r = 0; r < profile.rings.size(); ++r) {
    const Ring& ring = profile.rings[r];
    const double delta = std::clamp(deltas[r], -height, height);
    if (delta == 0) {
      bevels[r].foot = bevels[r].top = ring;
      for (std::size_t i = 0; i < ring.size(); ++i) bevels[r].owner.push_back(i);
    } else {
      const int n = segments >= 3 ? segments : defaultSegments(std::abs(delta));
      if (!bevelRing(ring, delta, n, bevels[r])) return Solid();
      // The walls are right only while the offset ring keeps the shape of the ring's own offset.
      const bool outline = signedArea(ring) > 0;
      Ring alone = ring;
      if (!outline) std::reverse(alone.begin(), alone.end());
      const double expected = Profile{{alone}}.offset(outline ? delta : -delta, Join::Round, 2, n).area();
      if (!nearlyEqual(std::abs(signedArea(bevels[r].top)), expected)) return Solid();
    }
    upper.rings.push_back(bevels[r].top);
  }
  if (!ringsApart(profile.rings) || !ringsApart(upper.rings)) return Solid();
  std::vector<Vec3> v;
  std::vector<Triangle> t;
  const auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // a-b along the lower edge, d-c above it; an edge collapsed at a corner leaves one triangle.
    if (a != b) t.push_back({a, b, c});
    if (c != d) t.push_back({a, c, d});
  };
  // foot[o]: point o of the profile at z = 0; top[i]: top point i at the height.
  std::vector<std::uint32_t> foot, top;
  for (std::size_t r = 0; r < profile.rings.size(); ++r) {
    const Ring& ring = profile.rings[r];
    const BevelRing& b = bevels[r];
    const double bevel = std::min(std::abs(deltas[r]), height), straight = height - bevel;
    const auto add = [&](Vec2 p, double z) {
      v.push_back({p.x, p.y, z});
      return index(v.size() - 1);
    };
    std::vector<std::uint32_t> ring_foot, ring_top;
    for (const Vec2& p : ring) ring_foot.push_back(add(p, 0));
    for (const Vec2& p : b.top) ring_top.push_back(add(p, height));
    const std::size_t count = ring.size();
    if (bevel == 0) {
      for (std::size_t o = 0; o < count; ++o) {
        quad(ring_foot[o], ring_foot[(o + 1) % count], ring_top[(o + 1) % count], ring_top[o]);
      }
    } else {
      // The bevel's foot: one vertex per original point, the foot itself when the bevel starts at z = 0.
      std::vector<std::uint32_t> knee = ring_foot;
      if (straight > 0) {
        for (std::size_t o = 0; o < count; ++o) knee[o] = add(ring[o], straight);
        for (std::size_t o = 0; o < count; ++o) {
          quad(ring_foot[o], ring_foot[(o + 1) % count], knee[(o + 1) % count], knee[o]);
        }
      }
      for (std::size_t i = 0; i < b.foot.size(); ++i) {
        const std::size_t j = (i + 1) % b.foot.size();
        quad(knee[b.owner[i]], knee[b.owner[j]], ring_top[j], ring_top[i]);
      }
    }
    foot.insert(foot.end(), ring_foot.begin(), ring_foot.end());
    top.insert(top.end(), ring_top.begin(), ring_top.end());
  }
  for (const Triangle& cap : triangulate(profile)) t.push_back({foot[cap[0]], foot[cap[2]], foot[cap[1]]});
  for (const Triangle& cap : triangulate(upper)) t.push_back({top[cap[0]], top[cap[1]], top[cap[2]]});
  MeshStatus status{};
  return fromImportedMesh(std::move(v), std::move(t), status);
}

Solid Solid::revolve(const Profile& profile, int segments) {
  if (profile.isEmpty()) return Solid();
  double left = 0, reach = 0, low = 0, high = 0;
  bool first = true;
  for (const auto& ring : profile.rings) {
    for (const Vec2& p : ring) {
      left = first ? p.x : std::min(left, p.x);
      reach = first ? p.x : std::max(reach, p.x);
      low = first ? p.y : std::min(low, p.y);
      high = first ? p.y : std::max(high, p.y);
      first = false;
    }
  }
  if (reach <= 0) return Solid();
  if (left < 0) {
    const Profile right_half = profile.intersection(
        Profile::polygon({{0, low - 1}, {reach + 1, low - 1}, {reach + 1, high + 1}, {0, high + 1}}));
    return revolve(right_half, segments);
  }
  const int n = segments >= 3 ? segments : defaultSegments(reach);
  const std::size_t count = pointCount(profile);
  // Vertex of point j at angle step k; points on the axis have one vertex for every angle.
  std::vector<std::uint32_t> at(count * n);
  std::vector<Vec3> v;
  for (int k = 0; k < n; ++k) {
    const Vec2 d = directionAt(360.0 * k / n);
    std::size_t j = 0;
    for (const auto& ring : profile.rings) {
      for (const Vec2& p : ring) {
        if (p.x == 0 && k > 0) {
          at[k * count + j] = at[j];
        } else {
          at[k * count + j] = index(v.size());
          v.push_back({p.x * d.x, p.x * d.y, p.y});
        }
        ++j;
      }
    }
  }
  std::vector<Vec2> points;
  for (const auto& ring : profile.rings) points.insert(points.end(), ring.begin(), ring.end());
  // An edge that leaves the axis at right angles turns into a flat disc.
  const auto flatDisc = [&](std::size_t a, std::size_t b) {
    return (points[a].x == 0) != (points[b].x == 0) && points[a].y == points[b].y;
  };
  std::vector<Triangle> t;
  for (int k = 0; k < n; ++k) {
    const std::size_t here = static_cast<std::size_t>(k) * count, next = static_cast<std::size_t>((k + 1) % n) * count;
    // The next angle plays the upper copy: this winding faces outwards for counter-clockwise outlines.
    addWalls(profile, [&](std::size_t j) { return at[next + j]; }, [&](std::size_t j) { return at[here + j]; }, t,
             [&](std::size_t a, std::size_t b) { return !flatDisc(a, b); });
  }
  // Discs as strips rather than the fans their walls would make; one towards the axis faces up.
  forEachEdge(profile, [&](std::size_t a, std::size_t b) {
    if (!flatDisc(a, b)) return;
    const std::size_t rim = points[a].x == 0 ? b : a;
    const auto corner = [&](std::size_t step) { return at[step * count + rim]; };
    for (const auto& [p, q, r] : convexStrip(static_cast<std::size_t>(n))) {
      t.push_back(points[b].x == 0 ? Triangle{corner(p), corner(q), corner(r)} : Triangle{corner(p), corner(r), corner(q)});
    }
  });
  // An axis corner between two discs is left without a triangle.
  dropUnusedVertices(v, t);
  return fromMesh(std::move(v), std::move(t));
}

}  // namespace kernel
