#include <algorithm>
#include <cmath>

#include "kernel/internal.h"
#include "kernel/segments.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

constexpr double kPi = 3.14159265358979323846;

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 turned(Vec2 a, double radians) {
  const double c = portable::cos(radians), s = portable::sin(radians);
  return {c * a.x - s * a.y, s * a.x + c * a.y};
}

std::vector<WeightedRing> weighted(const Profile& p, int weight, std::vector<WeightedRing> into = {}) {
  for (const Ring& ring : p.rings) into.push_back({&ring, weight});
  return into;
}

// The corner piece that fills the gap between the offset edges meeting at v, from normal n1 to n2.
// A reversal (a spike's tip) turns the way of the side being offset.
Ring joinPiece(Vec2 v, Vec2 n1, Vec2 n2, double r, double side, Join join, double miter_limit, int segments) {
  const bool reversal = cross(n1, n2) == 0 && dot(n1, n2) < 0;
  const double angle = reversal ? side * kPi : portable::atan2(cross(n1, n2), dot(n1, n2));
  const Vec2 a = v + r * n1, b = v + r * n2;
  const double cos_half = std::sqrt(std::max((1 + dot(n1, n2)) / 2, 0.0));
  if (join == Join::Bevel) return {v, a, b};
  if (join == Join::Miter && cos_half > 0 && 1 / cos_half <= miter_limit) {
    return {v, a, v + (r / (1 + dot(n1, n2))) * (n1 + n2), b};
  }
  if (join == Join::Square || join == Join::Miter) {
    // Cut off square at distance r from the corner, across the bisector.
    const Vec2 half = turned(n1, angle / 2);
    const Vec2 along = angle > 0 ? Vec2{-n1.y, n1.x} : Vec2{n1.y, -n1.x};
    const double reach = r * (1 - dot(n1, half)) / std::max(dot(along, half), 1e-12);
    const Vec2 back = angle > 0 ? Vec2{n2.y, -n2.x} : Vec2{-n2.y, n2.x};
    return {v, a, a + reach * along, b + reach * back, b};
  }
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(angle) / (2 * kPi) * segments)));
  // The arc ends on the bands' corners themselves, not a double's step beside them.
  Ring piece{v, a};
  for (int k = 1; k < steps; ++k) piece.push_back(v + r * turned(n1, angle * k / steps));
  piece.push_back(b);
  return piece;
}

// The union of parts[first, last): all at once, or, where their edges cross often (thousands of overlapping
// copies), as the union of the unions of either half.
Profile unionOf(const std::vector<Profile>& parts, std::size_t first, std::size_t last) {
  std::vector<WeightedRing> all;
  for (std::size_t i = first; i < last; ++i) all = weighted(parts[i], 1, std::move(all));
  if (last - first <= 2) return windingRegion(all, Fill::Positive);
  const std::vector<CountedSegment> segments = countedSegments(all);
  if (!crossOften(segments)) return windingRegion(segments, Fill::Positive);
  const std::size_t middle = first + (last - first) / 2;
  const Profile halves[] = {unionOf(parts, first, middle), unionOf(parts, middle, last)};
  return windingRegion(weighted(halves[1], 1, weighted(halves[0], 1)), Fill::Positive);
}

}  // namespace

double signedArea(const Ring& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) twice += cross(ring[i], ring[(i + 1) % ring.size()]);
  return twice / 2;
}

double Profile::area() const {
  double sum = 0;
  for (const Ring& ring : rings) sum += signedArea(ring);
  return sum;
}

Profile Profile::fromContours(const std::vector<Ring>& contours) {
  std::vector<WeightedRing> all;
  for (const Ring& ring : contours) all.push_back({&ring, 1});
  const std::vector<CountedSegment> segments = countedSegments(all);
  if (!crossOften(segments)) return windingRegion(segments, Fill::NonZero);
  // Simple contours that all run one way fill their union (each adds to the winding number with one
  // sign): joined from parts. Contours of both ways need every one at once.
  const double first_turn = contours.empty() ? 0 : signedArea(contours.front());
  std::vector<Profile> parts;
  for (const Ring& ring : contours) {
    if ((signedArea(ring) > 0) != (first_turn > 0) || !isSimple(ring)) return windingRegion(segments, Fill::NonZero);
    parts.push_back(Profile::polygon(ring));
  }
  return unionOf(parts, 0, parts.size());
}

Profile Profile::unionAll(const std::vector<Profile>& parts) { return unionOf(parts, 0, parts.size()); }

Profile Profile::unite(const Profile& other) const { return unionAll({*this, other}); }

Profile Profile::difference(const Profile& other) const {
  if (isEmpty() || other.isEmpty()) return *this;
  return windingRegion(weighted(other, -1, weighted(*this, 1)), Fill::Positive);
}

Profile Profile::intersection(const Profile& other) const {
  if (isEmpty() || other.isEmpty()) return {};
  return windingRegion(weighted(other, 1, weighted(*this, 1)), Fill::AtLeastTwo);
}

// Growing adds a band of width r outside every edge and a corner piece at every corner where the bands
// part; shrinking takes the same pieces away from the inside.
Profile Profile::offset(double delta, Join join, double miter_limit, int segments) const {
  if (isEmpty() || delta == 0) return *this;
  const double r = std::abs(delta);
  const double side = delta > 0 ? 1 : -1;  // outwards is to the right of every ring's direction
  const int n = segments >= 3 ? segments : defaultSegments(r);
  std::vector<Profile> tools;
  for (const Ring& ring : rings) {
    const std::size_t count = ring.size();
    std::vector<Vec2> normal(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Vec2 d = ring[(i + 1) % count] - ring[i];
      const double length = portable::hypot(d.x, d.y);
      normal[i] = length > 0 ? Vec2{side * d.y / length, -side * d.x / length} : Vec2{};
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % count];
      if (normal[i].x == 0 && normal[i].y == 0) continue;
      tools.push_back(Profile::polygon({a, b, b + r * normal[i], a + r * normal[i]}));
      const Vec2 before = normal[(i + count - 1) % count];
      // The bands part where the outline turns away from the side being offset.
      const double turn = cross(before, normal[i]) * side;
      if (turn > 0 || (turn == 0 && dot(before, normal[i]) < 0)) {
        const Profile piece = Profile::polygon(joinPiece(a, before, normal[i], r, side, join, miter_limit, n));
        if (!piece.isEmpty()) tools.push_back(piece);
      }
    }
  }
  std::vector<WeightedRing> all = weighted(*this, 1);
  for (const Profile& tool : tools) all = weighted(tool, delta > 0 ? 1 : -1, std::move(all));
  const std::vector<CountedSegment> edges = countedSegments(all);
  if (!crossOften(edges)) return windingRegion(edges, Fill::Positive);
  // The bands along a dense outline overlap hundreds of their neighbours: joined in parts along it first.
  const Profile bands = unionOf(tools, 0, tools.size());
  return delta > 0 ? unite(bands) : difference(bands);
}

Profile Profile::translated(Vec2 v) const {
  Profile out = *this;
  for (Ring& ring : out.rings)
    for (Vec2& p : ring) p = p + v;
  return out;
}

Profile Profile::scaled(Vec2 f) const {
  if (f.x == 0 || f.y == 0) return {};
  Profile out = *this;
  for (Ring& ring : out.rings) {
    for (Vec2& p : ring) p = {p.x * f.x, p.y * f.y};
    if (f.x * f.y < 0) std::reverse(ring.begin(), ring.end());
  }
  return out;
}

Profile Profile::rotated(double degrees) const {
  const Vec2 d = directionAt(degrees);
  Profile out = *this;
  for (Ring& ring : out.rings)
    for (Vec2& p : ring) p = {d.x * p.x - d.y * p.y, d.y * p.x + d.x * p.y};
  return out;
}

}  // namespace kernel
