#include <algorithm>
#include <cmath>

#include "kernel/internal.h"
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
  Ring piece{v};
  for (int k = 0; k <= steps; ++k) piece.push_back(v + r * turned(n1, angle * k / steps));
  return piece;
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
  return windingRegion(all, Fill::NonZero);
}

Profile Profile::unionAll(const std::vector<Profile>& parts) {
  std::vector<WeightedRing> all;
  for (const Profile& p : parts) all = weighted(p, 1, std::move(all));
  return windingRegion(all, Fill::Positive);
}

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
  std::vector<Ring> tools;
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
      tools.push_back(Profile::polygon({a, b, b + r * normal[i], a + r * normal[i]}).rings.front());
      const Vec2 before = normal[(i + count - 1) % count];
      // The bands part where the outline turns away from the side being offset.
      const double turn = cross(before, normal[i]) * side;
      if (turn > 0 || (turn == 0 && dot(before, normal[i]) < 0)) {
        const Profile piece = Profile::polygon(joinPiece(a, before, normal[i], r, side, join, miter_limit, n));
        if (!piece.isEmpty()) tools.push_back(piece.rings.front());
      }
    }
  }
  std::vector<WeightedRing> all = weighted(*this, 1);
  for (const Ring& tool : tools) all.push_back({&tool, delta > 0 ? 1 : -1});
  return windingRegion(all, Fill::Positive);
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
