#include <algorithm>
#include <cmath>

#include "kernel/internal.h"

namespace kernel {
namespace {

constexpr double kPi = 3.14159265358979323846;

double signedArea(const std::vector<Vec2>& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

std::uint32_t index(std::size_t i) { return static_cast<std::uint32_t>(i); }

// Outward walls between two copies of every ring: `lower` and `upper` give the vertex index of point j.
template <class Lower, class Upper>
void addWalls(const Profile& profile, Lower lower, Upper upper, std::vector<Triangle>& out) {
  std::size_t first = 0;
  for (const auto& ring : profile.rings) {
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const std::size_t a = first + j, b = first + (j + 1) % ring.size();
      out.push_back({lower(a), lower(b), upper(b)});
      out.push_back({lower(a), upper(b), upper(a)});
    }
    first += ring.size();
  }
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
    const double a = 2 * kPi * i / n;
    ring.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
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
    if (j > 0 && j + 1 < static_cast<std::size_t>(n)) {
      if (radius_bottom > 0) t.push_back({index(bottom), b1, b0});
      if (radius_top > 0) t.push_back({index(top), t0, t1});
    }
  }
  return fromMesh(std::move(v), std::move(t));
}

Solid Solid::sphere(double radius, int segments) {
  if (radius <= 0) return Solid();
  const int n = segments >= 3 ? segments : defaultSegments(radius);
  const int bands = std::max(2, (n + 1) / 2);
  std::vector<Vec3> v{{0, 0, radius}};
  for (int k = 1; k < bands; ++k) {
    const double polar = kPi * k / bands;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * i / n;
      v.push_back({radius * std::sin(polar) * std::cos(a), radius * std::sin(polar) * std::sin(a), radius * std::cos(polar)});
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

Solid Solid::extrude(const Profile& profile, double height) {
  if (profile.isEmpty() || height <= 0) return Solid();
  std::vector<Vec3> v;
  for (double z : {0.0, height}) {
    for (const auto& ring : profile.rings)
      for (const Vec2& p : ring) v.push_back({p.x, p.y, z});
  }
  const std::size_t count = v.size() / 2;
  std::vector<Triangle> t;
  for (const Triangle& cap : triangulate(profile)) {
    t.push_back({cap[0], cap[2], cap[1]});
    t.push_back({index(cap[0] + count), index(cap[1] + count), index(cap[2] + count)});
  }
  addWalls(profile, [](std::size_t j) { return index(j); }, [&](std::size_t j) { return index(j + count); }, t);
  return fromMesh(std::move(v), std::move(t));
}

Solid Solid::revolve(const Profile& profile, int segments) {
  if (profile.isEmpty()) return Solid();
  double reach = 0;
  for (const auto& ring : profile.rings)
    for (const Vec2& p : ring) reach = std::max(reach, p.x);
  const int n = segments >= 3 ? segments : defaultSegments(reach);
  std::size_t count = 0;
  for (const auto& ring : profile.rings) count += ring.size();
  std::vector<Vec3> v;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    for (const auto& ring : profile.rings)
      for (const Vec2& p : ring) v.push_back({p.x * std::cos(a), p.x * std::sin(a), p.y});
  }
  std::vector<Triangle> t;
  for (int k = 0; k < n; ++k) {
    const std::size_t here = static_cast<std::size_t>(k) * count, next = static_cast<std::size_t>((k + 1) % n) * count;
    // The next angle plays the upper copy: this winding faces outwards for counter-clockwise outlines.
    addWalls(profile, [&](std::size_t j) { return index(next + j); }, [&](std::size_t j) { return index(here + j); }, t);
  }
  return fromMesh(std::move(v), std::move(t));
}

}  // namespace kernel
