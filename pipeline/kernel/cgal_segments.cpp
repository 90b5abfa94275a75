// The segments a 2D region is computed from: every ring edge stored left to right with the count of how often
// (and which way) the rings run along it, the pieces of one line that several edges run along merged into one
// segment each, their counts summed. Only predicates on the input doubles, so every decision is exact.
#include <algorithm>
#include <limits>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/box_intersection_d.h>

#include "kernel/internal.h"

namespace kernel {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_2;

Point point(Vec2 p) { return {p.x, p.y}; }

// Segments ordered by slope, then those of one slope across their lines: equal exactly when on one line.
bool onEarlierLine(const CountedSegment& s, const CountedSegment& t) {
  const CGAL::Comparison_result slope = CGAL::compare_slope(point(s.from), point(s.to), point(t.from), point(t.to));
  if (slope != CGAL::EQUAL) return slope == CGAL::SMALLER;
  // Parallel and stored left to right, so they run one way: the line of t lies left of that of s.
  return CGAL::orientation(point(s.from), point(s.to), point(t.from)) == CGAL::LEFT_TURN;
}

bool before(Vec2 a, Vec2 b) { return CGAL::compare_xy(point(a), point(b)) == CGAL::SMALLER; }

struct Mark {
  Vec2 at;
  int change;
};

// The segments of one line cut at every end point of any of them; each piece keeps the sum of the counts of
// those covering it, pieces whose counts cancel are left out.
void mergeLine(std::vector<CountedSegment>::const_iterator first, std::vector<CountedSegment>::const_iterator last,
               std::vector<CountedSegment>& out) {
  if (last - first == 1) {
    out.push_back(*first);
    return;
  }
  std::vector<Mark> marks;
  for (auto s = first; s != last; ++s) {
    marks.push_back({s->from, s->count});
    marks.push_back({s->to, -s->count});
  }
  std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return before(a.at, b.at); });
  int count = 0;
  for (std::size_t i = 0; i < marks.size();) {
    const Vec2 at = marks[i].at;
    for (; i < marks.size() && !before(at, marks[i].at); ++i) count += marks[i].change;
    if (i < marks.size() && count != 0) out.push_back({at, marks[i].at, count});
  }
}

struct Met {};

bool same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

// Whether two edges have a point in common other than a corner both end at.
bool meetBesideCorners(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
  const int shared = same(a0, b0) + same(a0, b1) + same(a1, b0) + same(a1, b1);
  if (shared >= 2) return true;  // one edge twice
  if (shared == 0) return CGAL::do_intersect(K::Segment_2(point(a0), point(a1)), K::Segment_2(point(b0), point(b1)));
  const Vec2 corner = same(a0, b0) || same(a0, b1) ? a0 : a1;
  const Vec2 a = same(a0, corner) ? a1 : a0, b = same(b0, corner) ? b1 : b0;
  // Along one line they overlap unless they leave the corner in opposite directions.
  return CGAL::collinear(point(corner), point(a), point(b)) &&
         !CGAL::collinear_are_strictly_ordered_along_line(point(a), point(corner), point(b));
}

}  // namespace

std::vector<CountedSegment> countedSegments(const std::vector<WeightedRing>& rings) {
  std::vector<CountedSegment> edges;
  for (const WeightedRing& r : rings) {
    const Ring& ring = *r.ring;
    if (r.weight == 0) continue;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      if (a.x == b.x && a.y == b.y) continue;
      edges.push_back(before(a, b) ? CountedSegment{a, b, r.weight} : CountedSegment{b, a, -r.weight});
    }
  }
  // Pieces of one line end up side by side; which of equal keys comes first does not change the pieces.
  std::sort(edges.begin(), edges.end(), onEarlierLine);
  std::vector<CountedSegment> out;
  for (auto first = edges.begin(); first != edges.end();) {
    auto last = first + 1;
    while (last != edges.end() && !onEarlierLine(*first, *last)) ++last;
    mergeLine(first, last, out);
    first = last;
  }
  return out;
}

Crossings crossingPairs(const std::vector<CountedSegment>& segments, long long limit, long long box_pairs) {
  using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 2, std::size_t, CGAL::Box_intersection_d::ID_EXPLICIT>;
  std::vector<Box> boxes;
  boxes.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const CountedSegment& s = segments[i];
    boxes.emplace_back(CGAL::Bbox_2(s.from.x, std::min(s.from.y, s.to.y), s.to.x, std::max(s.from.y, s.to.y)), i);
  }
  long long pairs = 0, crossings = 0;
  try {
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
      const CountedSegment &s = segments[a.info()], &t = segments[b.info()];
      if (meetBesideCorners(s.from, s.to, t.from, t.to) && ++crossings > limit) throw Crossings::Beyond;
      if (++pairs > box_pairs) throw Crossings::Unknown;
    });
  } catch (const Crossings& found) {
    return found;
  }
  return Crossings::Within;
}

bool crossOften(const std::vector<WeightedRing>& rings) {
  const std::vector<CountedSegment> segments = countedSegments(rings);
  const long long often = 4 * static_cast<long long>(segments.size()) + 4096;
  return crossingPairs(segments, often, kBoxPairsPerCrossing * often) != Crossings::Within;
}

bool isSimple(const Ring& ring) {
  return crossingPairs(countedSegments({{&ring, 1}}), 0, std::numeric_limits<long long>::max()) == Crossings::Within;
}

bool meetOnlyAtCorners(const Profile& profile, const std::vector<bool>& moved) {
  struct Edge {
    Vec2 a, b;
  };
  using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 2, std::size_t, CGAL::Box_intersection_d::ID_EXPLICIT>;
  std::vector<Edge> edges;
  std::vector<Box> all, touched;
  std::size_t point = 0;
  for (const Ring& ring : profile.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::size_t j = (i + 1) % ring.size();
      const Vec2 a = ring[i], b = ring[j];
      const CGAL::Bbox_2 box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
      all.emplace_back(box, edges.size());
      if (moved[point + i] || moved[point + j]) touched.emplace_back(box, edges.size());
      edges.push_back({a, b});
    }
    point += ring.size();
  }
  // Edges between corners that stayed where they were are pieces of the exact rings' edges: only an edge
  // with a moved end can meet another beside their corners.
  if (touched.empty()) return true;
  try {
    CGAL::box_intersection_d(touched.begin(), touched.end(), all.begin(), all.end(), [&](const Box& t, const Box& o) {
      const Edge& e = edges[t.info()];
      const Edge& f = edges[o.info()];
      if (t.info() != o.info() && meetBesideCorners(e.a, e.b, f.a, f.b)) throw Met();
    });
  } catch (const Met&) {
    return false;
  }
  return true;
}

}  // namespace kernel
