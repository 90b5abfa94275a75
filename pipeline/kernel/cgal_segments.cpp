// The segments a 2D region is computed from: every ring edge stored left to right with the count of how often
// (and which way) the rings run along it, the pieces of one line that several edges run along merged into one
// segment each, their counts summed; their crossings counted; and the checks of a region's rings once rounded
// to doubles. What crosses or overlaps is decided by predicates on the doubles, exactly; what comes near, by
// distances in doubles.
#include <algorithm>
#include <limits>
#include <tuple>
#include <map>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/box_intersection_d.h>

#include "kernel/internal.h"
#include "kernel/segments.h"
#include "kernel/portable_math.h"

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

// The merge by one order of all segments along their lines: many exact comparisons of equal slopes, but no
// pairs of segments looked at.
std::vector<CountedSegment> mergedAlongLines(std::vector<CountedSegment> edges) {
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

// Whether two segments lie on one line and share more than a point.
bool overlap(const CountedSegment& s, const CountedSegment& t) {
  return CGAL::orientation(point(s.from), point(s.to), point(t.from)) == CGAL::COLLINEAR &&
         CGAL::orientation(point(s.from), point(s.to), point(t.to)) == CGAL::COLLINEAR && before(t.from, s.to) &&
         before(s.from, t.to);
}

using SegmentBox = CGAL::Box_intersection_d::Box_with_info_d<double, 2, std::size_t, CGAL::Box_intersection_d::ID_EXPLICIT>;

// Each segment's box, holding the segment's place.
std::vector<SegmentBox> boxesOf(const std::vector<CountedSegment>& segments) {
  std::vector<SegmentBox> boxes;
  boxes.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const CountedSegment& s = segments[i];
    boxes.emplace_back(CGAL::Bbox_2(s.from.x, std::min(s.from.y, s.to.y), s.to.x, std::max(s.from.y, s.to.y)), i);
  }
  return boxes;
}

std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

CountedSegment counted(Vec2 a, Vec2 b, int count) {
  return before(a, b) ? CountedSegment{a, b, count} : CountedSegment{b, a, -count};
}

std::vector<CountedSegment> merged(std::vector<CountedSegment> edges) {
  // Copies of one segment (copies of a shape) first, in an order of their ends alone.
  std::sort(edges.begin(), edges.end(), [](const CountedSegment& a, const CountedSegment& b) {
    return std::tie(a.from.x, a.from.y, a.to.x, a.to.y) < std::tie(b.from.x, b.from.y, b.to.x, b.to.y);
  });
  std::vector<CountedSegment> distinct;
  for (const CountedSegment& e : edges) {
    if (!distinct.empty() && same(distinct.back().from, e.from) && same(distinct.back().to, e.to)) {
      distinct.back().count += e.count;
    } else {
      if (!distinct.empty() && distinct.back().count == 0) distinct.pop_back();
      distinct.push_back(e);
    }
  }
  if (!distinct.empty() && distinct.back().count == 0) distinct.pop_back();
  // Then the segments that overlap others along a line, found among those whose boxes meet and merged in
  // groups; where boxes meet too often, all are ordered along their lines instead.
  std::vector<SegmentBox> boxes = boxesOf(distinct);
  std::vector<std::size_t> parent(distinct.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  const long long most = kBoxPairsPerCrossing * static_cast<long long>(distinct.size() + 1024);
  long long pairs = 0;
  try {
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const SegmentBox& a, const SegmentBox& b) {
      if (++pairs > most) throw Met();
      if (overlap(distinct[a.info()], distinct[b.info()])) {
        parent[rootOf(parent, a.info())] = rootOf(parent, b.info());
      }
    });
  } catch (const Met&) {
    return mergedAlongLines(std::move(distinct));
  }
  std::vector<std::vector<CountedSegment>> groups(distinct.size());
  for (std::size_t i = 0; i < distinct.size(); ++i) groups[rootOf(parent, i)].push_back(distinct[i]);
  std::vector<CountedSegment> out;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    std::vector<CountedSegment>& group = groups[rootOf(parent, i)];
    if (group.empty()) continue;
    mergeLine(group.begin(), group.end(), out);
    group.clear();
  }
  return out;
}

std::vector<CountedSegment> countedSegments(const std::vector<WeightedRing>& rings) {
  std::vector<CountedSegment> edges;
  for (const WeightedRing& r : rings) {
    const Ring& ring = *r.ring;
    if (r.weight == 0) continue;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      if (a.x != b.x || a.y != b.y) edges.push_back(counted(a, b, r.weight));
    }
  }
  return merged(std::move(edges));
}

Crossings crossingPairs(const std::vector<CountedSegment>& segments, long long limit, long long box_pairs) {
  std::vector<SegmentBox> boxes = boxesOf(segments);
  long long pairs = 0, crossings = 0;
  try {
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const SegmentBox& a, const SegmentBox& b) {
      const CountedSegment &s = segments[a.info()], &t = segments[b.info()];
      if (meetBesideCorners(s.from, s.to, t.from, t.to) && ++crossings > limit) throw Crossings::Beyond;
      if (++pairs > box_pairs) throw Crossings::Unknown;
    });
  } catch (const Crossings& found) {
    return found;
  }
  return Crossings::Within;
}

bool crossOften(const std::vector<CountedSegment>& segments) {
  const long long often = 4 * static_cast<long long>(segments.size()) + 4096;
  return crossingPairs(segments, often, kBoxPairsPerCrossing * often) != Crossings::Within;
}

bool isSimple(const Ring& ring) {
  return crossingPairs(countedSegments({{&ring, 1}}), 0, std::numeric_limits<long long>::max()) == Crossings::Within;
}

namespace {

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
  return portable::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Whether two edges that do not meet beside a shared corner still come closer than `smallest` there: an end
// of one near the other (for edges from one corner, the far end of one near the other: a needle).
bool closerThan(Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1, double smallest) {
  const auto near = [&](Vec2 p, Vec2 q0, Vec2 q1) {
    return !same(p, q0) && !same(p, q1) && distanceToSegment(p, q0, q1) < smallest;
  };
  return near(a0, b0, b1) || near(a1, b0, b1) || near(b0, a0, a1) || near(b1, a0, a1);
}

// Directions from one point ordered counter-clockwise from the positive x axis, exactly.
struct Counterclockwise {
  Point from;
  bool lowerHalf(const Point& p) const { return p.y() < from.y() || (p.y() == from.y() && p.x() < from.x()); }
  bool operator()(const Point& a, const Point& b) const {
    const bool ha = lowerHalf(a), hb = lowerHalf(b);
    if (ha != hb) return hb;
    return CGAL::orientation(from, a, b) == CGAL::LEFT_TURN;
  }
};

// Where several corners of the rings lie on one point, whether the region's pieces round it (each corner's,
// from its edge out counter-clockwise to its edge in) lie apart: rounding can merge corners apart from one
// another into one whose pieces overlap, though no edges cross.
bool piecesApart(const std::vector<std::pair<Vec2, Vec2>>& corners, Vec2 at) {
  struct Side {
    Point towards;
    std::size_t corner;
    bool out;
  };
  std::vector<Side> sides;
  for (std::size_t c = 0; c < corners.size(); ++c) {
    sides.push_back({point(corners[c].second), c, true});
    sides.push_back({point(corners[c].first), c, false});
  }
  const Counterclockwise order{point(at)};
  std::sort(sides.begin(), sides.end(), [&](const Side& a, const Side& b) { return order(a.towards, b.towards); });
  for (std::size_t k = 0; k < sides.size(); ++k) {
    const Side& next = sides[(k + 1) % sides.size()];
    if (!order(sides[k].towards, next.towards) && !order(next.towards, sides[k].towards)) return false;
    if (sides[k].out && (next.out || next.corner != sides[k].corner)) return false;
  }
  return true;
}

}  // namespace

RingState stateOf(const Profile& profile, const std::vector<bool>& moved, double smallest) {
  struct Edge {
    Vec2 a, b;
  };
  RingState state = RingState::Clean;
  std::vector<Edge> edges;
  std::vector<SegmentBox> boxes;
  for (const Ring& ring : profile.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      if (portable::hypot(b.x - a.x, b.y - a.y) < smallest) state = RingState::Small;
      const CGAL::Bbox_2 box(std::min(a.x, b.x) - smallest, std::min(a.y, b.y) - smallest,
                             std::max(a.x, b.x) + smallest, std::max(a.y, b.y) + smallest);
      boxes.emplace_back(box, edges.size());
      edges.push_back({a, b});
    }
  }
  try {
    CGAL::box_self_intersection_d(boxes.begin(), boxes.end(), [&](const SegmentBox& s, const SegmentBox& t) {
      const Edge &e = edges[s.info()], &f = edges[t.info()];
      if (meetBesideCorners(e.a, e.b, f.a, f.b)) throw RingState::Broken;
      if (closerThan(e.a, e.b, f.a, f.b, smallest)) state = RingState::Small;
    });
  } catch (const RingState& broken) {
    return broken;
  }
  // Corners (each with the points before and after it) by where they lie, looked at where a moved corner
  // lies or turned the edges of its neighbours.
  if (std::find(moved.begin(), moved.end(), true) == moved.end()) return state;
  std::map<std::pair<double, double>, std::vector<std::pair<Vec2, Vec2>>> at;
  for (const Ring& ring : profile.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      at[{ring[i].x, ring[i].y}].push_back({ring[(i + ring.size() - 1) % ring.size()], ring[(i + 1) % ring.size()]});
    }
  }
  std::size_t point = 0;
  for (const Ring& ring : profile.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::size_t before = (i + ring.size() - 1) % ring.size(), after = (i + 1) % ring.size();
      if (!moved[point + before] && !moved[point + i] && !moved[point + after]) continue;
      const auto& corners = at[{ring[i].x, ring[i].y}];
      if (corners.size() > 1 && !piecesApart(corners, ring[i])) return RingState::Broken;
    }
    point += ring.size();
  }
  return state;
}

bool fewPointsInBoxes(const std::vector<CountedSegment>& segments, const std::vector<Vec2>& points, long long most) {
  std::vector<SegmentBox> boxes = boxesOf(segments), dots;
  for (const Vec2& p : points) dots.emplace_back(CGAL::Bbox_2(p.x, p.y, p.x, p.y), 0);
  long long pairs = 0;
  try {
    CGAL::box_intersection_d(boxes.begin(), boxes.end(), dots.begin(), dots.end(), [&](const SegmentBox&, const SegmentBox&) {
      if (++pairs > most) throw Met();
    });
  } catch (const Met&) {
    return false;
  }
  return true;
}

}  // namespace kernel
