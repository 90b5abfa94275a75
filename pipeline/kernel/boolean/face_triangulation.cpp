// Triangulation of one flat face: the boundary edges are joined into loops, each hole is bridged into the
// outline holding it, and the resulting rings are cut into ears, each tested against the points near it
// through a grid. Degenerate input never stops it: where no clean ear is left, the least harmful corner is
// cut.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/bridge_index.h"
#include "kernel/portable_math.h"

namespace kernel::boolean {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this sine of the angle at a corner, its three points count as collinear.
constexpr double kFlat = 1e-10;
// Corners an ear search walks past after a cut before it tries the corner beside the cut.
constexpr std::size_t kLongWalk = 32;

using face::BridgeIndex;
using face::cross;
using face::distance;
using face::Node;
using face::Point;

// A counter-clockwise triangle holding the points in or on it, or off its sides by at most `margin`.
struct Area {
  Area(Point a, Point b, Point c, double margin)
      : a(a), b(b), c(c), ab(margin * distance(a, b)), bc(margin * distance(b, c)), ca(margin * distance(c, a)) {}
  bool holds(Point p) const { return cross(a, b, p) >= -ab && cross(b, c, p) >= -bc && cross(c, a, p) >= -ca; }

  Point a, b, c;
  double ab, bc, ca;  // how far below zero each side's cross product may be
};

// How far rounding may move a point off the sides of this triangle, relative to its size.
double roundingMargin(Point a, Point b, Point c) {
  return kFlat * std::max({distance(a, b), distance(b, c), distance(c, a)});
}

// Plane coordinates in a frame (u, v) with u x v along the normal, so that the face's region lies to the
// left of its edges.
std::vector<Point> project(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& ids, Vec3 n) {
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0) n = {n.x / length, n.y / length, n.z / length};
  // The axis least aligned with the normal gives the best-conditioned first direction.
  const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
  const Vec3 axis = ax <= ay && ax <= az ? Vec3{1, 0, 0} : ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  Vec3 u{axis.y * n.z - axis.z * n.y, axis.z * n.x - axis.x * n.z, axis.x * n.y - axis.y * n.x};
  const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  if (ul > 0) u = {u.x / ul, u.y / ul, u.z / ul};
  const Vec3 v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
  std::vector<Point> points;
  points.reserve(ids.size());
  if (ids.empty()) return points;
  // Relative to one of the points, so that far-off faces keep their precision.
  const Vec3 o = vertices[ids[0]];
  for (std::uint32_t id : ids) {
    const Vec3 p{vertices[id].x - o.x, vertices[id].y - o.y, vertices[id].z - o.z};
    points.push_back({p.x * u.x + p.y * u.y + p.z * u.z, p.x * v.x + p.y * v.y + p.z * v.z});
  }
  return points;
}

// The turn from direction `in` to `out`: most to the left largest, going straight back last; or, when
// `right`, most to the right largest, going straight back first.
double turn(Point in, Point out, bool right) {
  const double c = in.x * out.y - in.y * out.x;
  const double d = in.x * out.x + in.y * out.y;
  if (c == 0 && d < 0) return right ? kPi : -kPi;
  return right ? -portable::atan2(c, d) : portable::atan2(c, d);
}

// Closed loops of local vertex numbers. Where several edges leave a vertex the walk takes the one turning
// most to the left, which keeps outlines that touch at a vertex from crossing one another: each loop then
// bounds one piece of the region. Turning right instead pairs edges with their ways back.
std::vector<std::vector<std::uint32_t>> assembleLoops(const std::vector<Point>& points,
                                                      const std::vector<DirectedEdge>& edges, bool right) {
  std::vector<std::uint32_t> start(points.size() + 1, 0);
  for (const DirectedEdge& e : edges) ++start[e[0] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> outgoing(edges.size());
  {
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < edges.size(); ++i) outgoing[cursor[edges[i][0]]++] = i;
  }
  std::vector<char> used(edges.size(), 0);
  std::vector<std::vector<std::uint32_t>> loops;
  for (std::uint32_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    used[first] = 1;
    std::vector<std::uint32_t> loop;
    Point direction{1, 0};
    for (std::uint32_t e = first;;) {
      const std::uint32_t from = edges[e][0], to = edges[e][1];
      loop.push_back(from);
      const Point d{points[to].x - points[from].x, points[to].y - points[from].y};
      if (d.x != 0 || d.y != 0) direction = d;
      std::int64_t best = -1;
      double best_turn = -std::numeric_limits<double>::infinity();
      for (std::uint32_t k = start[to]; k < start[to + 1]; ++k) {
        const std::uint32_t c = outgoing[k];
        if (used[c] && c != first) continue;
        const Point out{points[edges[c][1]].x - points[to].x, points[edges[c][1]].y - points[to].y};
        const double t = turn(direction, out, right);
        if (t > best_turn) {
          best_turn = t;
          best = c;
        }
      }
      // An open chain (broken input) is closed where it ends.
      if (best < 0 || best == first) break;
      e = static_cast<std::uint32_t>(best);
      used[e] = 1;
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

// Twice the signed area of the ring through the points.
template <typename It>
double twiceArea(It begin, It end, const std::vector<Point>& points) {
  double sum = 0;
  for (It it = begin; it != end; ++it) {
    const Point a = points[*it], b = points[std::next(it) == end ? *begin : *std::next(it)];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum;
}

// A loop through one vertex twice whose two parts between the visits both bound no area or a piece of
// their own (edges of no length meeting there leave the walk no way to tell) is two loops touching there,
// each cut on its own. A hole touching its outline stays in the outline's loop.
void splitPinches(std::vector<std::vector<std::uint32_t>>& loops, const std::vector<Point>& points) {
  std::vector<std::int64_t> at(points.size(), -1);  // latest position in the part being walked
  std::vector<std::vector<std::uint32_t>> parts;
  for (std::vector<std::uint32_t>& loop : loops) {
    double size = 0;
    for (std::uint32_t v : loop) size = std::max(size, distance(points[v], points[loop[0]]));
    const double tolerance = kFlat * size * size;
    double rest = twiceArea(loop.begin(), loop.end(), points);
    std::vector<std::uint32_t> open;
    for (std::uint32_t v : loop) {
      if (at[v] >= 0) {
        const auto from = open.begin() + at[v];
        const double part = twiceArea(from, open.end(), points);
        if (part >= -tolerance && rest - part >= -tolerance) {
          for (auto it = from; it != open.end(); ++it) at[*it] = -1;
          parts.emplace_back(from, open.end());
          open.erase(from, open.end());
          rest -= part;
        }
      }
      at[v] = static_cast<std::int64_t>(open.size());
      open.push_back(v);
    }
    for (std::uint32_t v : open) at[v] = -1;
    loop = std::move(open);
  }
  for (std::vector<std::uint32_t>& part : parts) loops.push_back(std::move(part));
}

// A two-point loop (an edge and its reverse: a slit) cannot be cut on its own; it goes into a loop through
// one of its points, where the triangles on either side of the slit take its two edges. Slits touching no
// other loop, and one-point loops of broken input, bound nothing and are dropped.
void spliceSlits(std::vector<std::vector<std::uint32_t>>& loops) {
  const auto small = std::stable_partition(loops.begin(), loops.end(), [](const auto& l) { return l.size() >= 3; });
  std::vector<std::vector<std::uint32_t>> slits(std::make_move_iterator(small), std::make_move_iterator(loops.end()));
  loops.erase(small, loops.end());
  for (const std::vector<std::uint32_t>& slit : slits) {
    if (slit.size() != 2) continue;
    for (std::vector<std::uint32_t>& loop : loops) {
      const auto at = std::find_if(loop.begin(), loop.end(), [&](std::uint32_t v) { return v == slit[0] || v == slit[1]; });
      if (at == loop.end()) continue;
      const std::uint32_t here = *at, there = here == slit[0] ? slit[1] : slit[0];
      loop.insert(at + 1, {there, here});
      break;
    }
  }
}

class Clipper {
 public:
  explicit Clipper(std::vector<Triangle>& out) : out_(out) {}

  // A ring through the given points, in their order; returns one of its nodes.
  std::int32_t addRing(const std::vector<std::uint32_t>& loop, const std::vector<std::uint32_t>& ids,
                       const std::vector<Point>& points) {
    const auto first = static_cast<std::int32_t>(nodes_.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
      Node n;
      n.vertex = ids[loop[i]];
      n.p = points[loop[i]];
      n.prev = first + static_cast<std::int32_t>((i + loop.size() - 1) % loop.size());
      n.next = first + static_cast<std::int32_t>((i + 1) % loop.size());
      nodes_.push_back(n);
    }
    return first;
  }

  const Node& node(std::int32_t i) const { return nodes_[i]; }

  // The hole's node farthest along +x, where its bridge starts.
  std::int32_t rightmost(std::int32_t ring) const {
    std::int32_t best = ring;
    for (std::int32_t i = nodes_[ring].next; i != ring; i = nodes_[i].next) {
      const Point p = nodes_[i].p, b = nodes_[best].p;
      if (p.x > b.x || (p.x == b.x && p.y < b.y)) best = i;
    }
    return best;
  }

  // Splices the hole (its rightmost node m) into the outline's ring through a bridge: one of no length
  // where the hole touches the outline (at a corner, or, with a `margin`, on a side), else one from m; false
  // when no outline edge lies to the right of m.
  bool bridge(std::int32_t m, std::int32_t outline, double margin) {
    std::int32_t to = -1;
    std::tie(to, m) = touching(m);
    if (to < 0 && margin > 0) std::tie(to, m) = onSide(m, outline, margin);
    if (to < 0) to = bridgeTarget(m);
    if (to < 0) return false;
    // outline: ... to, m, (the hole round), m', to', ... with m' and to' copies closing the bridge.
    const std::int32_t to_next = nodes_[to].next, m_prev = nodes_[m].prev;
    const auto to_copy = static_cast<std::int32_t>(nodes_.size());
    const std::int32_t m_copy = to_copy + 1;
    nodes_.push_back(nodes_[to]);
    nodes_.push_back(nodes_[m]);
    nodes_[to].next = m;
    nodes_[m].prev = to;
    nodes_[m_copy].next = to_copy;
    nodes_[to_copy].prev = m_copy;
    nodes_[m_prev].next = m_copy;
    nodes_[m_copy].prev = m_prev;
    nodes_[to_copy].next = to_next;
    nodes_[to_next].prev = to_copy;
    index_->add(to, to_copy);
    return true;
  }

  // Makes the outline through `ring` (within lo..hi, with `corners` nodes once its holes are in) the one
  // holes are bridged into.
  void bridgeInto(std::int32_t ring, Point lo, Point hi, std::size_t corners) {
    index_.emplace(nodes_, ring, lo, hi, corners);
  }

  void triangulate(std::int32_t ring) {
    index(ring);
    std::int32_t ear = ring;
    std::int32_t stop = ear;
    bool relaxed = false;
    // The corner after the last ear cut, while the walk from there has found no ear and it is still in the
    // ring, and the corners walked since.
    std::int32_t beside = -1;
    std::size_t walked = 0;
    while (nodes_[ear].prev != nodes_[ear].next) {
      // Two copies of one vertex in a row (a bridge of no length, a pinch cut free) are one point.
      if (nodes_[ear].vertex == nodes_[nodes_[ear].next].vertex) {
        ear = stop = nodes_[ear].next;
        unlink(nodes_[ear].prev);
        beside = -1;
        continue;
      }
      if (isEar(ear, relaxed)) {
        const std::int32_t after = nodes_[nodes_[ear].next].next;
        beside = nodes_[ear].next;
        walked = 0;
        cut(ear);
        // Going on two corners further gives fewer slivers than fanning out from one point.
        ear = stop = after;
        relaxed = false;
        continue;
      }
      ear = nodes_[ear].next;
      // A long run of corners that are no ears (the points of a hole bridged in) is not walked round after
      // every cut: the corner beside the cut, whose angle the cut changed, is tried next.
      if (beside >= 0 && ++walked == kLongWalk) {
        ear = stop = beside;
        beside = -1;
        continue;
      }
      if (ear != stop) continue;
      // A round without a clean ear: next accept nearly flat ones, then cut the least harmful corner.
      if (!relaxed) {
        relaxed = true;
        continue;
      }
      const std::int32_t worst = leastHarmful(ear);
      ear = stop = nodes_[worst].next;
      cut(worst);
      relaxed = false;
      beside = -1;
    }
  }

 private:
  bool locallyInside(std::int32_t a, Point b) const {
    const Point p = nodes_[nodes_[a].prev].p, q = nodes_[a].p, n = nodes_[nodes_[a].next].p;
    if (cross(p, q, n) >= 0) return cross(q, n, b) >= 0 && cross(p, q, b) >= 0;
    return cross(q, n, b) >= 0 || cross(p, q, b) >= 0;
  }

  // Where the hole (through node m) has a corner at the place of an outline corner: the outline's copy of
  // it whose angle holds the hole, and the hole's; (-1, m) where they do not touch.
  std::pair<std::int32_t, std::int32_t> touching(std::int32_t m) {
    std::vector<std::pair<Point, std::int32_t>> hole;
    std::vector<std::int32_t> at;
    std::int32_t h = m;
    do {
      hole.push_back({nodes_[h].p, h});
      for (const std::int32_t a : index_->cornersAt(nodes_[h].p)) at.push_back(a);
      h = nodes_[h].next;
    } while (h != m);
    const auto before = [](const std::pair<Point, std::int32_t>& a, const std::pair<Point, std::int32_t>& b) {
      return a.first.x < b.first.x || (a.first.x == b.first.x && a.first.y < b.first.y);
    };
    std::sort(hole.begin(), hole.end(), before);
    index_->sortAlong(at);
    std::pair<std::int32_t, std::int32_t> found{-1, m};
    for (const std::int32_t a : at) {
      const auto it = std::lower_bound(hole.begin(), hole.end(), std::make_pair(nodes_[a].p, 0), before);
      const std::int32_t into = nodes_[it->second].next;
      if (locallyInside(a, nodes_[into].p)) return {a, it->second};
      if (found.first < 0) found = {a, it->second};
    }
    return found;
  }

  // Where a corner of the hole (through node m) lies on a side of the outline, within `margin`: the side
  // is split there, cutting off a triangle of no area, and the new outline corner and the hole's are
  // returned; (-1, m) where none does.
  std::pair<std::int32_t, std::int32_t> onSide(std::int32_t m, std::int32_t outline, double margin) {
    std::int32_t h = m;
    do {
      const Point p = nodes_[h].p;
      std::int32_t a = outline;
      do {
        const std::int32_t b = nodes_[a].next;
        const Point pa = nodes_[a].p, pb = nodes_[b].p;
        const bool between = (p.x - pa.x) * (pb.x - pa.x) + (p.y - pa.y) * (pb.y - pa.y) > 0 &&
                             (p.x - pb.x) * (pa.x - pb.x) + (p.y - pb.y) * (pa.y - pb.y) > 0;
        if (between && !(p == pa) && !(p == pb) && std::abs(cross(pa, pb, p)) <= margin * distance(pa, pb)) {
          out_.push_back({nodes_[a].vertex, nodes_[b].vertex, nodes_[h].vertex});
          const auto x = static_cast<std::int32_t>(nodes_.size());
          Node corner = nodes_[h];
          corner.prev = a;
          corner.next = b;
          nodes_.push_back(corner);
          nodes_[a].next = x;
          nodes_[b].prev = x;
          index_->add(a, x);
          return {x, h};
        }
        a = b;
      } while (a != outline);
      h = nodes_[h].next;
    } while (h != m);
    return {-1, m};
  }

  // The outline node that m sees first along +x (after Eberly's ear-clipping notes): the nearer end of the
  // first edge the ray meets, or a corner inside the triangle between m, the hit and that end making the
  // smallest angle with the ray. Of corners that tie, the first round the outline.
  std::int32_t bridgeTarget(std::int32_t m) {
    const Point mp = nodes_[m].p;
    double hit_x = 0;
    const std::int32_t a = index_->firstSideRightOf(mp, hit_x);
    if (a < 0) return -1;
    const std::int32_t b = nodes_[a].next;
    const Point pa = nodes_[a].p, pb = nodes_[b].p;
    std::int32_t hit = pa.x > pb.x ? a : b;
    if (hit_x == pa.x && mp.y == pa.y) {
      hit = a;
    } else if (hit_x == pb.x && mp.y == pb.y) {
      hit = b;
    }
    Point hp = nodes_[hit].p, ray{hit_x, mp.y};
    if (cross(mp, ray, hp) < 0) std::swap(hp, ray);
    const Area area(mp, ray, hp, 0);
    // The corners of least slope, and of those the nearest.
    std::vector<std::int32_t> best;
    double best_slope = std::numeric_limits<double>::infinity(), best_dx = best_slope;
    const auto [lo, hi] = around({mp, ray, hp}, 0);
    for (const std::int32_t c : index_->cornersNear(lo, hi)) {
      const Point p = nodes_[c].p;
      const double dx = p.x - mp.x;
      if (!(dx > 0 && area.holds(p) && locallyInside(c, mp))) continue;
      const double slope = std::abs(p.y - mp.y) / dx;
      if (slope > best_slope || (slope == best_slope && dx > best_dx)) continue;
      if (slope < best_slope || dx < best_dx) best.clear();
      best_slope = slope;
      best_dx = dx;
      best.push_back(c);
    }
    std::int32_t target = best.empty() ? hit : index_->firstAlong(best);
    // A bridge must not run through another corner (collinear points within rounding): the nearest one on
    // it is taken instead.
    for (;;) {
      const Point bp = nodes_[target].p;
      const double length = distance(mp, bp), margin = kFlat * length;
      std::vector<std::int32_t> nearer;
      double nearest = length;
      const auto [near_lo, near_hi] = around({mp, bp}, 2 * margin);
      for (const std::int32_t c : index_->cornersNear(near_lo, near_hi)) {
        const Point p = nodes_[c].p;
        const double d = distance(mp, p);
        if (!(d > 0 && d < length && std::abs(cross(mp, bp, p)) <= margin * length &&
              (p.x - mp.x) * (bp.x - mp.x) + (p.y - mp.y) * (bp.y - mp.y) > 0 && locallyInside(c, mp))) {
          continue;
        }
        if (d > nearest) continue;
        if (d < nearest) nearer.clear();
        nearest = d;
        nearer.push_back(c);
      }
      if (nearer.empty()) return target;
      target = index_->firstAlong(nearer);
    }
  }

  // The box round the points, grown by `margin` and by what rounding may have moved them off it.
  static std::pair<Point, Point> around(std::initializer_list<Point> points, double margin) {
    Point lo = *points.begin(), hi = lo;
    for (const Point p : points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const double grow = margin + 1e-9 * std::max({hi.x - lo.x, hi.y - lo.y, std::abs(lo.x), std::abs(lo.y),
                                                  std::abs(hi.x), std::abs(hi.y)});
    return {{lo.x - grow, lo.y - grow}, {hi.x + grow, hi.y + grow}};
  }

  // Buckets the ring's nodes in a grid of about two a cell, so that points near a triangle are found
  // without a full scan.
  void index(std::int32_t ring) {
    std::size_t count = 0;
    Point lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point hi{-lo.x, -lo.y};
    std::int32_t i = ring;
    do {
      ++count;
      const Point p = nodes_[i].p;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
      i = nodes_[i].next;
    } while (i != ring);
    const double width = hi.x - lo.x, height = hi.y - lo.y, cells = std::max(1.0, count / 2.0);
    const double across = width > 0 && height > 0 ? std::sqrt(cells * width / height) : width > 0 ? cells : 1;
    columns_ = static_cast<std::uint32_t>(std::clamp(std::round(across), 1.0, cells));
    rows_ = static_cast<std::uint32_t>(std::clamp(std::round(cells / columns_), 1.0, cells));
    grid_lo_ = lo;
    per_x_ = width > 0 ? columns_ / width : 0;
    per_y_ = height > 0 ? rows_ / height : 0;
    head_.assign(std::size_t{columns_} * rows_, -1);
    do {
      Node& n = nodes_[i];
      n.cell = cellOf(column(n.p.x), row(n.p.y));
      n.prev_in_cell = -1;
      n.next_in_cell = head_[n.cell];
      if (n.next_in_cell >= 0) nodes_[n.next_in_cell].prev_in_cell = i;
      head_[n.cell] = i;
      i = n.next;
    } while (i != ring);
  }

  std::uint32_t column(double x) const {
    return static_cast<std::uint32_t>(std::clamp((x - grid_lo_.x) * per_x_, 0.0, columns_ - 1.0));
  }
  std::uint32_t row(double y) const {
    return static_cast<std::uint32_t>(std::clamp((y - grid_lo_.y) * per_y_, 0.0, rows_ - 1.0));
  }
  std::uint32_t cellOf(std::uint32_t column, std::uint32_t row) const { return row * columns_ + column; }

  enum class Sides { Rounded, Entered, Excluded };

  // Whether any other point of the ring lies in the triangle (a, b, c) apart from copies of its corners:
  // on or within rounding of its sides; on them, or within rounding of them with a side of the ring from
  // it running into the triangle (as where rounding moved a spike's point onto a side); or only strictly
  // inside.
  bool holdsPoint(std::int32_t a, std::int32_t b, std::int32_t c, Sides sides) const {
    const Point pa = nodes_[a].p, pb = nodes_[b].p, pc = nodes_[c].p;
    const double margin = sides == Sides::Excluded ? 0 : roundingMargin(pa, pb, pc);
    const Area area(pa, pb, pc, margin), exact(pa, pb, pc, 0);
    const auto strictly = [&](Point p) { return cross(pa, pb, p) > 0 && cross(pb, pc, p) > 0 && cross(pc, pa, p) > 0; };
    // A side of the ring from the point runs into the triangle.
    const auto entered = [&](std::int32_t i) {
      const Point p = nodes_[i].p;
      for (const std::int32_t j : {nodes_[i].prev, nodes_[i].next}) {
        const Point q = nodes_[j].p;
        if (strictly({(p.x + q.x) / 2, (p.y + q.y) / 2})) return true;
      }
      return false;
    };
    const Point lo{std::min({pa.x, pb.x, pc.x}) - margin, std::min({pa.y, pb.y, pc.y}) - margin};
    const Point hi{std::max({pa.x, pb.x, pc.x}) + margin, std::max({pa.y, pb.y, pc.y}) + margin};
    const auto inside = [&](std::int32_t i) {
      const Point p = nodes_[i].p;
      if (i == a || i == c || p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) return false;
      if (p == pa || p == pb || p == pc) return false;
      if (sides == Sides::Excluded) return strictly(p);
      if (sides == Sides::Entered) return exact.holds(p) || (area.holds(p) && entered(i));
      return area.holds(p);
    };
    const std::uint32_t y_end = row(hi.y);
    for (std::uint32_t y = row(lo.y); y <= y_end; ++y) {
      const auto [from, to] = spanInRow(y, area, lo, hi);
      if (from > to) continue;
      const std::uint32_t x_end = column(to);
      for (std::uint32_t x = column(from); x <= x_end; ++x) {
        for (std::int32_t i = head_[cellOf(x, y)]; i >= 0; i = nodes_[i].next_in_cell) {
          if (inside(i)) return true;
        }
      }
    }
    return false;
  }

  // Where in the grid's row the points `area` holds within lo..hi may lie along x, a little wider than
  // rounding can reach: a long thin triangle crossing the grid is looked for in the cells along it, not in
  // every cell of its box.
  std::pair<double, double> spanInRow(std::uint32_t y, const Area& area, Point lo, Point hi) const {
    const double slack = 1e-9 * (std::abs(lo.x) + std::abs(lo.y) + std::abs(hi.x) + std::abs(hi.y));
    double from = lo.x, to = hi.x;
    if (per_y_ > 0) {
      const double y0 = grid_lo_.y + y / per_y_ - slack, y1 = grid_lo_.y + (y + 1) / per_y_ + slack;
      // A side's half plane, cross(a, b, p) >= -margin, bounds p.x on one side at either end of the row.
      const Point corners[] = {area.a, area.b, area.c};
      const double margins[] = {area.ab, area.bc, area.ca};
      for (int k = 0; k < 3; ++k) {
        const Point a = corners[k], b = corners[(k + 1) % 3];
        const double dx = b.x - a.x, dy = b.y - a.y, margin = margins[k];
        // Nearly level sides bound p.x too steeply for rounding to be sure of it: the box bounds them.
        if (!(std::abs(dy) >= 1e-6 * (std::abs(dx) + std::abs(dy)))) continue;
        const double at0 = a.x + (dx * (y0 - a.y) + margin) / dy, at1 = a.x + (dx * (y1 - a.y) + margin) / dy;
        if (dy > 0) {
          to = std::min(to, std::max(at0, at1));
        } else {
          from = std::max(from, std::min(at0, at1));
        }
      }
    }
    return {from - slack, to + slack};
  }

  // Twice the area of the corner at b, and whether it is too flat to count as turning left.
  double cornerArea(std::int32_t b, bool& flat) const {
    const Point pa = nodes_[nodes_[b].prev].p, pb = nodes_[b].p, pc = nodes_[nodes_[b].next].p;
    const double area = cross(pa, pb, pc);
    flat = std::abs(area) <= kFlat * distance(pa, pb) * distance(pb, pc);
    return area;
  }

  // A corner turning left with no other point in or on its triangle. Unless `relaxed`, nearly flat corners do
  // not count and points within rounding of its sides do; relaxed, such points count only where a side of
  // the ring from them runs into the triangle.
  bool isEar(std::int32_t b, bool relaxed) const {
    if (nodes_[nodes_[b].prev].vertex == nodes_[nodes_[b].next].vertex) return false;
    bool flat = false;
    if (cornerArea(b, flat) <= 0 || (flat && !relaxed)) return false;
    return !holdsPoint(nodes_[b].prev, b, nodes_[b].next, relaxed ? Sides::Entered : Sides::Rounded);
  }

  // When no clean ear is left (degenerate or slightly crossing rings): a collinear corner (no area, so no
  // overlap), else a left turn with points only on its sides, else the largest left turn, else the mildest
  // right turn.
  std::int32_t leastHarmful(std::int32_t ring) const {
    std::int32_t best = ring;
    int best_rank = -2;
    double best_area = -std::numeric_limits<double>::infinity();
    std::int32_t b = ring;
    do {
      bool flat = false;
      const double area = cornerArea(b, flat);
      int rank = 0;
      if (nodes_[nodes_[b].prev].vertex == nodes_[nodes_[b].next].vertex) {
        rank = -1;  // would be a triangle with two equal corners
      } else if (flat) {
        rank = 3;
      } else if (area > 0) {
        rank = holdsPoint(nodes_[b].prev, b, nodes_[b].next, Sides::Excluded) ? 1 : 2;
      }
      if (rank > best_rank || (rank == best_rank && area > best_area)) {
        best_rank = rank;
        best_area = area;
        best = b;
      }
      b = nodes_[b].next;
    } while (b != ring);
    return best;
  }

  void cut(std::int32_t b) {
    const Node& n = nodes_[b];
    out_.push_back({nodes_[n.prev].vertex, n.vertex, nodes_[n.next].vertex});
    unlink(b);
  }

  void unlink(std::int32_t b) {
    const Node& n = nodes_[b];
    nodes_[n.prev].next = n.next;
    nodes_[n.next].prev = n.prev;
    if (n.prev_in_cell >= 0) {
      nodes_[n.prev_in_cell].next_in_cell = n.next_in_cell;
    } else {
      head_[n.cell] = n.next_in_cell;
    }
    if (n.next_in_cell >= 0) nodes_[n.next_in_cell].prev_in_cell = n.prev_in_cell;
  }

  std::vector<Node> nodes_;
  std::vector<Triangle>& out_;
  std::optional<BridgeIndex> index_;  // of the outline holes are being bridged into
  // The grid of the ring being cut: the first node of each cell's list.
  std::vector<std::int32_t> head_;
  std::uint32_t columns_ = 1, rows_ = 1;
  Point grid_lo_;
  double per_x_ = 0, per_y_ = 0;  // cells per unit of length
};

struct Box {
  Point lo, hi;
};

Box boxOf(const std::vector<std::uint32_t>& loop, const std::vector<Point>& points) {
  Box box{points[loop[0]], points[loop[0]]};
  for (std::uint32_t i : loop) {
    box.lo = {std::min(box.lo.x, points[i].x), std::min(box.lo.y, points[i].y)};
    box.hi = {std::max(box.hi.x, points[i].x), std::max(box.hi.y, points[i].y)};
  }
  return box;
}

double signedArea(const std::vector<std::uint32_t>& loop, const std::vector<Point>& points) {
  return twiceArea(loop.begin(), loop.end(), points) / 2;
}

// Whether the loops bound some area with one orientation and the same with the other.
bool cancelOut(const std::vector<std::vector<std::uint32_t>>& loops, const std::vector<Point>& points) {
  double total = 0, largest = 0, size = 0;
  for (const std::vector<std::uint32_t>& loop : loops) {
    const double area = twiceArea(loop.begin(), loop.end(), points);
    total += area;
    largest = std::max(largest, std::abs(area));
    const Box box = boxOf(loop, points);
    size = std::max(size, distance(box.lo, box.hi));
  }
  const double tolerance = kFlat * size * size;
  return largest > tolerance && std::abs(total) <= tolerance;
}

// Whether q lies inside the loop; `on_side` tells whether it lies on one of the loop's sides, within
// `margin`, where the answer means nothing.
bool contains(const std::vector<std::uint32_t>& loop, const std::vector<Point>& points, Point q, double margin,
              bool& on_side) {
  bool inside = false;
  on_side = false;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Point a = points[loop[i]], b = points[loop[(i + 1) % loop.size()]];
    if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    const bool within = q.x >= std::min(a.x, b.x) - margin && q.x <= std::max(a.x, b.x) + margin &&
                        q.y >= std::min(a.y, b.y) - margin && q.y <= std::max(a.y, b.y) + margin;
    if (within && std::abs(cross(a, b, q)) <= margin * distance(a, b)) on_side = true;
  }
  return inside;
}

// How far off its sides rounding may move points of a loop with this box.
double sideMargin(const Box& box) { return kFlat * distance(box.lo, box.hi); }

// Whether the hole (a loop) lies inside the outline, tested at the middles of its sides from its k-th on:
// the first middle off the outline's sides tells (a hole may touch its outline at corners, and run along
// its sides where a cut ends on an edge it runs along); `along` tells whether one was on a side.
bool holds(const std::vector<std::uint32_t>& outline, const Box& box, const std::vector<std::uint32_t>& hole,
           std::size_t k, const std::vector<Point>& points, bool& along) {
  const double margin = sideMargin(box);
  bool first = false;
  for (std::size_t i = 0; i < hole.size(); ++i) {
    const Point a = points[hole[(k + i) % hole.size()]], b = points[hole[(k + i + 1) % hole.size()]];
    const Point probe{(a.x + b.x) / 2, (a.y + b.y) / 2};
    bool on_side = false;
    const bool inside = contains(outline, points, probe, margin, on_side);
    along = along || on_side;
    if (!on_side) return inside;
    if (i == 0) first = inside;
  }
  return first;
}

}  // namespace

std::vector<Triangle> triangulateFace(const std::vector<Vec3>& vertices, const std::vector<DirectedEdge>& edges,
                                      Vec3 normal) {
  std::vector<std::uint32_t> ids;
  ids.reserve(edges.size() * 2);
  for (const DirectedEdge& e : edges) {
    if (e[0] == e[1]) continue;
    ids.push_back(e[0]);
    ids.push_back(e[1]);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const auto local = [&](std::uint32_t id) {
    return static_cast<std::uint32_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
  };
  std::vector<DirectedEdge> local_edges;
  local_edges.reserve(edges.size());
  for (const DirectedEdge& e : edges) {
    if (e[0] != e[1]) local_edges.push_back({local(e[0]), local(e[1])});
  }
  const std::vector<Point> points = project(vertices, ids, normal);

  const auto loopsOf = [&](bool right) {
    std::vector<std::vector<std::uint32_t>> loops = assembleLoops(points, local_edges, right);
    splitPinches(loops, points);
    spliceSlits(loops);
    return loops;
  };
  std::vector<std::vector<std::uint32_t>> loops = loopsOf(false);
  // Outlines and holes that cancel out (a face of no area, as where coplanar faces meet) are walked again
  // turning right: each edge then closes a loop with its way back, and each such loop is cut alone.
  const bool cancelling = cancelOut(loops, points);
  if (cancelling) loops = loopsOf(true);

  std::vector<double> areas;
  std::vector<Box> boxes;
  std::vector<std::size_t> outlines, holes;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    areas.push_back(signedArea(loops[i], points));
    boxes.push_back(boxOf(loops[i], points));
    (areas.back() < 0 && !cancelling ? holes : outlines).push_back(i);
  }

  std::vector<Triangle> out;
  out.reserve(edges.size() + 2 * holes.size());
  Clipper clipper(out);
  std::vector<std::int32_t> ring(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) ring[i] = clipper.addRing(loops[i], ids, points);

  // Each hole goes into the smallest outline around it; holes bridge in from right to left so that each
  // bridge runs to a part of the outline already joined.
  std::vector<std::vector<std::pair<std::int32_t, bool>>> holes_of(loops.size());  // rightmost node, along a side
  std::vector<std::int32_t> alone;
  std::vector<std::size_t> corners_of(loops.size());  // nodes of each outline once its holes are bridged in
  for (std::size_t o : outlines) corners_of[o] = loops[o].size();
  for (std::size_t h : holes) {
    const std::int32_t m = clipper.rightmost(ring[h]);
    const auto k = static_cast<std::size_t>(m - ring[h]);  // the ring's nodes follow its loop
    const Point p = clipper.node(m).p;
    std::int64_t owner = -1;
    bool along_owner = false;
    for (std::size_t o : outlines) {
      const Box& box = boxes[o];
      if (p.x < box.lo.x || p.x > box.hi.x || p.y < box.lo.y || p.y > box.hi.y) continue;
      bool along = false;
      if ((owner < 0 || areas[o] < areas[owner]) && holds(loops[o], box, loops[h], k, points, along)) {
        owner = static_cast<std::int64_t>(o);
        along_owner = along;
      }
    }
    if (owner < 0) {
      alone.push_back(ring[h]);
    } else {
      holes_of[owner].push_back({m, along_owner});
      corners_of[owner] += loops[h].size() + 2;
    }
  }
  for (std::size_t o : outlines) {
    auto& hs = holes_of[o];
    std::sort(hs.begin(), hs.end(), [&](const auto& a, const auto& b) {
      return clipper.node(a.first).p.x > clipper.node(b.first).p.x;
    });
    if (!hs.empty()) clipper.bridgeInto(ring[o], boxes[o].lo, boxes[o].hi, corners_of[o]);
    for (const auto& [m, along] : hs) {
      if (!clipper.bridge(m, ring[o], along ? sideMargin(boxes[o]) : 0)) alone.push_back(m);
    }
    clipper.triangulate(ring[o]);
  }
  for (std::int32_t r : alone) clipper.triangulate(r);
  return out;
}

}  // namespace kernel::boolean
