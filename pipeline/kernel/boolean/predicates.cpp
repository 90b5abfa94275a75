#include "kernel/boolean/predicates.h"

#include "kernel/boolean/plan_turn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>


namespace kernel::boolean {
namespace {

// A value p of the first operand, moved by infinitesimals of falling orders (the changes in `d`, the first
// one the largest), below a value q of the second: the first change that is not 0 decides a tie. The second
// form is its exact complement, for the other order of the operands.
template <std::size_t N>
bool firstBelow(double p, double q, const std::array<double, N>& d) {
  if (p != q) return p < q;
  for (const double change : d) {
    if (change != 0) return change < 0;
  }
  return false;
}
template <std::size_t N>
bool secondBelow(double q, double p, const std::array<double, N>& d) { return !firstBelow(p, q, d); }

double clamped(double t) { return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.5; }

// Where p's shadow lies against the line through the shadow of the edge from s to t (not upright), decided
// exactly: -1 below, +1 above, 0 on it. Interpolating the edge's height at p would err by an ulp, which a
// shadow passing within an ulp of a corner's turns into a crossing that is not there.
int sideOfShadow(Vec3 p, Vec3 s, Vec3 t) {
  const int turn = planTurn(s, t, p);
  if (turn == 0) return 0;
  return (turn > 0) == (s.x < t.x) ? 1 : -1;
}
double finite(double d) { return std::isfinite(d) ? d : 0; }

// Fractions along the edges from p by u and from q by v whose shadows meet, from s along the first: the point of
// the second nearest its point at s, and where that is an end of the second, the point of the first nearest
// that end. Shadows nearly on one line meet wherever rounding puts them; their heights are compared where they
// lie side by side, not at ends of the two that are far apart.
std::pair<double, double> sideBySide(Vec3 p, Vec3 u, Vec3 q, Vec3 v, double s) {
  const auto nearest = [](Vec3 x, Vec3 from, Vec3 along) {
    return ((x.x - from.x) * along.x + (x.y - from.y) * along.y) / (along.x * along.x + along.y * along.y);
  };
  const double raw = nearest(p + s * u, q, v), t = clamped(raw);
  if (t == raw) return {s, t};
  return {clamped(nearest(q + t * v, p, u)), t};
}

// The changes of the height of a point of the first operand over a plane of the second with normal n (or of
// the first's plane over a point of the second) when the first moves by d, then by the ties' x, y and z.
std::array<double, 4> planeChanges(Vec3 n, Vec3 d) {
  return {finite(dot(n, d) / n.z), finite(n.x / n.z), finite(n.y / n.z), 1};
}

Vec3 normalOf(const Mesh& m, std::uint32_t t) {
  const Triangle& tri = m.triangles[t];
  const Vec3 a = m.vertices[tri[0]];
  return cross(m.vertices[tri[1]] - a, m.vertices[tri[2]] - a);
}

// Height of triangle t's plane above (x, y), kept within the triangle's heights.
double planeZ(const Mesh& m, std::uint32_t t, double x, double y) {
  const Triangle& tri = m.triangles[t];
  const Vec3 a = m.vertices[tri[0]], b = m.vertices[tri[1]], c = m.vertices[tri[2]];
  const Vec3 n = cross(b - a, c - a);
  const double lo = std::min({a.z, b.z, c.z}), hi = std::max({a.z, b.z, c.z});
  const double z = a.z - (n.x * (x - a.x) + n.y * (y - a.y)) / n.z;
  return std::isfinite(z) ? std::clamp(z, lo, hi) : (a.z + b.z + c.z) / 3;
}

}  // namespace

Predicates::Predicates(const Mesh& first, const Topology& firstTopology, const Mesh& second,
                       const Topology& secondTopology, bool growFirst)
    : a_(first), topoA_(firstTopology), b_(second), topoB_(secondTopology), shift_(growFirst ? 1 : -1) {}

Vec3 Predicates::edgeShift(std::uint32_t e, double f) const {
  const Edge& edge = topoA_.edges[e];
  return (1 - f) * vertexShift(edge[0]) + f * vertexShift(edge[1]);
}

// Ties are decided by the first-order change of the compared values when the first operand's vertices move
// along their normals and its edges and faces follow them.
int Predicates::rayToEdgeOfSecond(std::uint32_t v, std::uint32_t e) const {
  const Vec3 p = a_.vertices[v], d = vertexShift(v);
  const Vec3 s = b_.vertices[topoB_.edges[e][0]], t = b_.vertices[topoB_.edges[e][1]];
  const int x = int(secondBelow(t.x, p.x, std::array{d.x, 1.0})) - int(secondBelow(s.x, p.x, std::array{d.x, 1.0}));
  if (x == 0) return 0;
  const double slope = (t.y - s.y) / (t.x - s.x);
  const double y = s.y + clamped((p.x - s.x) / (t.x - s.x)) * (t.y - s.y);
  return firstBelow(p.y, y, std::array{d.y - finite(slope * d.x), -finite(slope), 1.0}) ? x : 0;
}

int Predicates::xOfFirstEdge(std::uint32_t v, std::uint32_t e) const {
  const double x = b_.vertices[v].x;
  const Edge& edge = topoA_.edges[e];
  return int(firstBelow(a_.vertices[edge[1]].x, x, std::array{vertexShift(edge[1]).x, 1.0})) -
         int(firstBelow(a_.vertices[edge[0]].x, x, std::array{vertexShift(edge[0]).x, 1.0}));
}

int Predicates::rayToEdgeOfFirst(std::uint32_t v, std::uint32_t e) const {
  return rayToEdgeOfFirst(v, e, xOfFirstEdge(v, e));
}

int Predicates::rayToEdgeOfFirst(std::uint32_t v, std::uint32_t e, int x) const {
  if (x == 0) return 0;
  const Vec3 p = b_.vertices[v];
  const Edge& edge = topoA_.edges[e];
  const Vec3 s = a_.vertices[edge[0]], t = a_.vertices[edge[1]];
  // An edge upright in the projection is slanted only by the moves of its ends.
  const double ds = vertexShift(edge[0]).x, dt = vertexShift(edge[1]).x;
  const bool upright = s.x == t.x;
  const double f = upright ? clamped(ds / (ds - dt)) : clamped((p.x - s.x) / (t.x - s.x));
  const Vec3 d = edgeShift(e, f);
  const double slope = upright ? 0 : finite((t.y - s.y) / (t.x - s.x));
  const std::array changes{d.y - slope * d.x, -slope, 1.0};
  if (upright) return secondBelow(p.y, s.y + f * (t.y - s.y), changes) ? x : 0;
  const int side = sideOfShadow(p, s, t);
  return (side != 0 ? side < 0 : secondBelow(0.0, 0.0, changes)) ? x : 0;
}

int Predicates::rayToTriangleOfSecond(std::uint32_t v, std::uint32_t t) const {
  std::array<int, 3> rays;
  for (int k = 0; k < 3; ++k) rays[k] = rayToEdgeOfSecond(v, topoB_.sides[t][k]);
  return rayToTriangleOfSecond(v, t, rays);
}

int Predicates::rayToTriangleOfSecond(std::uint32_t v, std::uint32_t t, const std::array<int, 3>& rays) const {
  int inside = 0;
  for (int k = 0; k < 3; ++k) inside += topoB_.runs[t][k] * rays[k];
  if (inside == 0) return 0;
  const Vec3 p = a_.vertices[v], d = vertexShift(v), n = normalOf(b_, t);
  return firstBelow(p.z, planeZ(b_, t, p.x, p.y), planeChanges(n, d)) ? inside : 0;
}

int Predicates::rayToTriangleOfFirst(std::uint32_t v, std::uint32_t t) const {
  std::array<int, 3> rays;
  for (int k = 0; k < 3; ++k) rays[k] = rayToEdgeOfFirst(v, topoA_.sides[t][k]);
  return rayToTriangleOfFirst(v, t, rays);
}

int Predicates::rayToTriangleOfFirst(std::uint32_t v, std::uint32_t t, const std::array<int, 3>& rays) const {
  int inside = 0;
  for (int k = 0; k < 3; ++k) inside += topoA_.runs[t][k] * rays[k];
  if (inside == 0) return 0;
  const Vec3 p = b_.vertices[v];
  const Triangle& tri = a_.triangles[t];
  const Vec3 a = a_.vertices[tri[0]], b = a_.vertices[tri[1]], c = a_.vertices[tri[2]];
  const Vec3 n = cross(b - a, c - a);
  // The move of the face's point above p, from its corners' moves in proportion to p's place in the face.
  const double wb = finite(((p.x - a.x) * (c.y - a.y) - (p.y - a.y) * (c.x - a.x)) / n.z);
  const double wc = finite(((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / n.z);
  const Vec3 d = (1 - wb - wc) * vertexShift(tri[0]) + wb * vertexShift(tri[1]) + wc * vertexShift(tri[2]);
  return secondBelow(p.z, planeZ(a_, t, p.x, p.y), planeChanges(n, d)) ? inside : 0;
}

bool Predicates::secondAbove(std::uint32_t e, std::uint32_t f) const {
  const Vec3 p0 = a_.vertices[topoA_.edges[e][0]], p1 = a_.vertices[topoA_.edges[e][1]];
  const Vec3 q0 = b_.vertices[topoB_.edges[f][0]], q1 = b_.vertices[topoB_.edges[f][1]];
  const Vec3 u = p1 - p0, v = q1 - q0, w = q0 - p0;
  const double den = u.x * v.y - u.y * v.x;
  if (den == 0) return collinearSecondAbove(e, f);
  double s = (w.x * v.y - w.y * v.x) / den, t = (w.x * u.y - w.y * u.x) / den;
  // Where the shadows are nearly on one line, each fraction is mostly rounding, and the two need not be of
  // points side by side: f's is then taken beside e's.
  const auto [sb, tb] = sideBySide(p0, u, q0, v, clamped(s));
  if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1) || std::abs(t - tb) > 1e-9) s = sb, t = tb;
  const double ze = p0.z + s * u.z, zf = q0.z + t * v.z;
  // Moving e by d moves the crossing along both edges.
  const auto change = [&](Vec3 d) {
    const double ds = finite(-(d.x * v.y - d.y * v.x) / den), dt = finite((u.x * d.y - u.y * d.x) / den);
    return d.z + ds * u.z - dt * v.z;
  };
  return firstBelow(ze, zf, std::array{change(edgeShift(e, s)), change({1, 0, 0}), change({0, 1, 0}), 1.0});
}

// Shadows on one line cross only where the moves of e's ends turn e's shadow about a point of that line.
bool Predicates::collinearSecondAbove(std::uint32_t e, std::uint32_t f) const {
  const Vec3 p0 = a_.vertices[topoA_.edges[e][0]], p1 = a_.vertices[topoA_.edges[e][1]];
  const Vec3 q0 = b_.vertices[topoB_.edges[f][0]], q1 = b_.vertices[topoB_.edges[f][1]];
  const Vec3 u = p1 - p0, v = q1 - q0;
  const Vec3 across{-v.y, v.x, 0};
  const double a0 = dot(vertexShift(topoA_.edges[e][0]), across), a1 = dot(vertexShift(topoA_.edges[e][1]), across);
  const auto [s, t] = sideBySide(p0, u, q0, v, a0 != a1 ? clamped(a0 / (a0 - a1)) : 0.5);
  const double vv = v.x * v.x + v.y * v.y;
  const double ze = p0.z + s * u.z, zf = q0.z + t * v.z;
  // Moving e by d moves the crossing along f by d's share along it.
  const auto change = [&](Vec3 d) { return d.z - finite((d.x * v.x + d.y * v.y) / vv) * v.z; };
  return firstBelow(ze, zf, std::array{change(edgeShift(e, s)), change({1, 0, 0}), change({0, 1, 0}), 1.0});
}

void EdgeMemo::start(std::size_t triangles) {
  std::size_t size = 16;
  while (size < 6 * triangles) size *= 2;  // at most three sides and corners each: the tables stay half empty
  mask_ = static_cast<std::uint32_t>(size - 1);
  sideKeys_.assign(size, UINT32_MAX);
  cornerKeys_.assign(size, UINT32_MAX);
  sides_.resize(size);
  corners_.resize(size);
}

namespace {

// The slot of `key` in a table of keys open to the next slot on a collision.
std::pair<std::uint32_t, bool> slotOf(std::vector<std::uint32_t>& keys, std::uint32_t mask, std::uint32_t key) {
  std::uint32_t slot = (key * 2654435761u) & mask;
  while (keys[slot] != key && keys[slot] != UINT32_MAX) slot = (slot + 1) & mask;
  const bool added = keys[slot] == UINT32_MAX;
  keys[slot] = key;
  return {slot, added};
}

}  // namespace

std::pair<EdgeMemo::Side*, bool> EdgeMemo::side(std::uint32_t key) {
  const auto [slot, added] = slotOf(sideKeys_, mask_, key);
  return {&sides_[slot], added};
}

std::pair<int*, bool> EdgeMemo::corner(std::uint32_t key) {
  const auto [slot, added] = slotOf(cornerKeys_, mask_, key);
  return {&corners_[slot], added};
}

// How the shadows of an edge e of the first and an edge f of the second cross follows the +y ray's hit on f from
// e[0] to e[1]: it changes where e's shadow crosses f's, and where e passes under an end of f; the latter is
// what the rays from f's ends to e tell. Each ray between the edge and the triangles' sides and corners is
// asked once: the rays from the edge's ends make up both a triangle's rays and the crossings, and neighbouring
// triangles share sides and corners.
void Predicates::edgeOfFirstThrough(std::uint32_t e, const std::vector<std::uint32_t>& triangles, EdgeMemo& memo,
                                    std::vector<int>& changes) const {
  const Edge& edge = topoA_.edges[e];
  memo.start(triangles.size());
  changes.clear();
  // Where e passes under corner w of the second.
  const auto under = [&](std::uint32_t w) {
    const auto [value, added] = memo.corner(w);
    if (added) {
      const int x = xOfFirstEdge(w, e);
      *value = x - rayToEdgeOfFirst(w, e, x);
    }
    return *value;
  };
  for (const std::uint32_t t : triangles) {
    std::array<EdgeMemo::Side*, 3> sides;
    std::array<int, 3> from0, from1;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t f = topoB_.sides[t][k];
      const auto [side, added] = memo.side(f);
      if (added) {
        side->from0 = rayToEdgeOfSecond(edge[0], f);
        side->from1 = rayToEdgeOfSecond(edge[1], f);
        side->crossed = false;
        side->above = -1;
      }
      sides[k] = side;
      from0[k] = side->from0;
      from1[k] = side->from1;
    }
    int change = rayToTriangleOfSecond(edge[1], t, from1) - rayToTriangleOfSecond(edge[0], t, from0);
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t f = topoB_.sides[t][k];
      EdgeMemo::Side& side = *sides[k];
      if (!side.crossed) {
        const Edge& ends = topoB_.edges[f];
        side.crossing = side.from1 - side.from0 + under(ends[1]) - under(ends[0]);
        side.crossed = true;
      }
      if (side.crossing == 0) continue;
      if (side.above < 0) side.above = secondAbove(e, f);
      if (side.above) change -= topoB_.runs[t][k] * side.crossing;
    }
    changes.push_back(change);
  }
}

void Predicates::edgeOfSecondThrough(std::uint32_t f, const std::vector<std::uint32_t>& triangles, EdgeMemo& memo,
                                     std::vector<int>& changes) const {
  const Edge& edge = topoB_.edges[f];
  memo.start(triangles.size());
  changes.clear();
  // The ray from corner w of the first to f.
  const auto to = [&](std::uint32_t w) {
    const auto [value, added] = memo.corner(w);
    if (added) *value = rayToEdgeOfSecond(w, f);
    return *value;
  };
  for (const std::uint32_t t : triangles) {
    std::array<EdgeMemo::Side*, 3> sides;
    std::array<int, 3> from0, from1;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t e = topoA_.sides[t][k];
      const auto [side, added] = memo.side(e);
      if (added) {
        side->x0 = xOfFirstEdge(edge[0], e);
        side->x1 = xOfFirstEdge(edge[1], e);
        side->from0 = rayToEdgeOfFirst(edge[0], e, side->x0);
        side->from1 = rayToEdgeOfFirst(edge[1], e, side->x1);
        side->crossed = false;
        side->above = -1;
      }
      sides[k] = side;
      from0[k] = side->from0;
      from1[k] = side->from1;
    }
    int change = rayToTriangleOfFirst(edge[1], t, from1) - rayToTriangleOfFirst(edge[0], t, from0);
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t e = topoA_.sides[t][k];
      EdgeMemo::Side& side = *sides[k];
      if (!side.crossed) {
        const Edge& ends = topoA_.edges[e];
        side.crossing = to(ends[1]) - to(ends[0]) + (side.x1 - side.from1) - (side.x0 - side.from0);
        side.crossed = true;
      }
      if (side.crossing == 0) continue;
      if (side.above < 0) side.above = secondAbove(e, f);
      if (!side.above) change += topoA_.runs[t][k] * side.crossing;
    }
    changes.push_back(change);
  }
}

}  // namespace kernel::boolean
