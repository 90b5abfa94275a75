// Regions of the plane by winding numbers: every ring goes into one arrangement of segments in exact
// numbers, each edge counting how often it is run left to right, and a walk over the faces sums those
// counts into each face's winding number. Unions, differences, intersections, offsets and the filling of
// raw contours are all this one computation with different weights and rules.
#include <algorithm>
#include <cmath>
#include <deque>
#include <list>
#include <limits>
#include <memory>
#include <utility>

#include <CGAL/Arr_curve_data_traits_2.h>
#include <CGAL/Arr_extended_dcel.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Snap_rounding_2.h>
#include <CGAL/Snap_rounding_traits_2.h>
#include <CGAL/Surface_sweep_2.h>
#include <CGAL/Surface_sweep_2/Default_visitor.h>

#include "kernel/internal.h"
#include "kernel/segments.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = K::Point_2;

// Pieces of several rings on one line are merged before they come here; the sum is only the rule's form.
struct AddCounts {
  int operator()(int a, int b) const { return a + b; }
};

struct FaceWinding {
  int winding = 0;
  bool known = false;
};

// A halfedge's place among the region's boundary (or none), and each vertex's count of boundary halfedges
// leaving it: where two or more do, rings meet there.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

using SegmentTraits = CGAL::Arr_segment_traits_2<K>;
using Traits = CGAL::Arr_curve_data_traits_2<SegmentTraits, int, AddCounts>;
using Dcel = CGAL::Arr_extended_dcel<Traits, int, std::size_t, FaceWinding>;
using Arrangement = CGAL::Arrangement_2<Traits, Dcel>;
using Halfedge = Arrangement::Halfedge_handle;
using FaceHandle = Arrangement::Face_handle;

long long crossing_limit = std::numeric_limits<long long>::max();

// Counts the points where segments cross or one ends inside another, stopping the sweep once there are more
// than `limit`; the sweep keeps only the events ahead of it, so its memory does not grow with the crossings.
class CrossingCounter
    : public CGAL::Surface_sweep_2::Default_visitor<CrossingCounter, SegmentTraits> {
  using Base = CGAL::Surface_sweep_2::Default_visitor<CrossingCounter, SegmentTraits>;

 public:
  using Event = Base::Event;
  using Subcurve = Base::Subcurve;
  using Status_line_iterator = Subcurve::Status_line_iterator;

  explicit CrossingCounter(long long limit) : limit_(limit) {}

  bool after_handle_event(Event* event, Status_line_iterator, bool) {
    if ((event->is_intersection() || event->is_weak_intersection() || event->is_overlap()) && ++count_ > limit_) {
      surface_sweep()->stop_sweep();
    }
    return true;
  }
  void found_overlap(Subcurve*, Subcurve*, Subcurve*) {
    if (++count_ > limit_) surface_sweep()->stop_sweep();
  }
  long long count() const { return count_; }

 private:
  long long limit_;
  long long count_ = 0;
};

// The crossings of the segments, counted up to one past the limit.
long long crossingsUpTo(const std::vector<SegmentTraits::X_monotone_curve_2>& segments, long long limit) {
  SegmentTraits traits;
  CrossingCounter counter(limit);
  CGAL::Surface_sweep_2::Surface_sweep_2<CrossingCounter> sweep(&traits, &counter);
  sweep.sweep(segments.begin(), segments.end());
  return counter.count();
}

// How much the winding number rises from the right of h to its left.
int rise(Halfedge h) {
  const int count = h->curve().data();
  return h->direction() == CGAL::ARR_LEFT_TO_RIGHT ? count : -count;
}

bool keeps(Fill fill, int winding) {
  switch (fill) {
    case Fill::Positive:
      return winding > 0;
    case Fill::NonZero:
      return winding != 0;
    case Fill::AtLeastTwo:
      return winding >= 2;
  }
  return false;
}

// Each face's winding number: from the unbounded face (0) across one edge after the other.
void markWindings(Arrangement& arr) {
  const FaceHandle outside = arr.unbounded_face();
  outside->set_data({0, true});
  std::deque<FaceHandle> queue{outside};
  const auto visit = [&](Halfedge first, int here) {
    Halfedge h = first;
    do {
      const FaceHandle other = h->twin()->face();
      if (!other->data().known) {
        other->set_data({here - rise(h), true});
        queue.push_back(other);
      }
    } while ((h = h->next()) != first);
  };
  while (!queue.empty()) {
    const FaceHandle f = queue.front();
    queue.pop_front();
    const int here = f->data().winding;
    if (!f->is_unbounded()) visit(f->outer_ccb(), here);
    for (auto hole = f->inner_ccbs_begin(); hole != f->inner_ccbs_end(); ++hole) visit(*hole, here);
  }
}

// An exact coordinate as a double, the same in every build: the interval around an exact number is the
// tightest one in both number types, while a lazy number's own interval is as wide as the build's rounding
// made it (the WebAssembly build cannot round upwards and widens every step). A lazy interval of one point
// (a corner given in doubles) is that number in both.
double rounded(const K::FT& value, bool& moved) {
  const auto lazy = value.approx();
  if (lazy.inf() == lazy.sup()) return lazy.inf();
  moved = true;  // a constructed corner, a double perhaps but not known to be one without the exact number
  const std::pair<double, double> around = CGAL::to_interval(value.exact());
  return (around.first + around.second) / 2;
}

struct Corner {
  Point at;
  bool meeting;  // other rings (or this one again) pass through it
};

// Drops corners that lie on the straight line through their neighbours, except where rings meet: there the
// other ring has a corner too, and both must have it for their edges to meet end to end.
std::vector<Corner> withoutCollinear(std::vector<Corner> ring) {
  bool changed = true;
  while (changed && ring.size() >= 3) {
    changed = false;
    std::vector<Corner> kept;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& prev = kept.empty() ? ring[(i + ring.size() - 1) % ring.size()].at : kept.back().at;
      const Point& next = ring[(i + 1) % ring.size()].at;
      if (!ring[i].meeting && CGAL::collinear(prev, ring[i].at, next)) {
        changed = true;
      } else {
        kept.push_back(ring[i]);
      }
    }
    ring = std::move(kept);
  }
  return ring;
}

// The boundary halfedges (region on the left, outside on the right) in the arrangement's own order (an order
// by address would follow where each build's allocator puts them), each with the next one round its region:
// at the end vertex, turning through the region to the first boundary halfedge that leaves it.
struct Boundary {
  std::vector<Halfedge> halfedges;
  std::vector<std::size_t> next;
};

Boundary boundaryOf(Arrangement& arr, Fill fill) {
  const auto inside = [&](FaceHandle f) { return keeps(fill, f->data().winding); };
  Boundary b;
  for (auto h = arr.halfedges_begin(); h != arr.halfedges_end(); ++h) {
    const bool on = inside(h->face()) && !inside(h->twin()->face());
    h->set_data(on ? b.halfedges.size() : kNone);
    if (on) b.halfedges.push_back(h);
  }
  b.next.assign(b.halfedges.size(), kNone);
  std::vector<Halfedge> into;
  for (auto v = arr.vertices_begin(); v != arr.vertices_end(); ++v) {
    v->set_data(0);
    if (v->is_isolated()) continue;
    // The halfedges into v in turn, each the twin of the one leaving v after the one before it; the
    // halfedge after into[k] round its face leaves v, and turning on through the region from there passes
    // the halfedges after into[k + 1], into[k + 2], ...
    into.clear();
    const auto first = v->incident_halfedges();
    auto circulator = first;
    do {
      into.push_back(circulator);
    } while (++circulator != first);
    int leaving = 0;
    for (const Halfedge& h : into) leaving += h->next()->data() != kNone;
    v->set_data(leaving);
    if (leaving == 0) continue;
    // Backwards twice round, so every incoming one has seen the first boundary halfedge after it.
    std::size_t found = kNone;
    for (std::size_t step = 2 * into.size(); step-- > 0;) {
      const Halfedge& in = into[step % into.size()];
      if (in->next()->data() != kNone) found = in->next()->data();
      if (in->data() != kNone) b.next[in->data()] = found;
    }
  }
  return b;
}

// The corners of each closed walk round the boundary. A walk may pass a vertex twice (a hole touching its
// outline): each piece of the region round that vertex then lies between two edges of one walk, so the caps
// can give each walk's corner its own triangles.
std::vector<std::vector<Corner>> ringsOf(const Boundary& b) {
  std::vector<std::vector<Corner>> rings;
  std::vector<bool> walked(b.halfedges.size(), false);
  for (std::size_t start = 0; start < b.halfedges.size(); ++start) {
    std::vector<Corner> ring;
    for (std::size_t i = start; i != kNone && !walked[i]; i = b.next[i]) {
      walked[i] = true;
      const auto v = b.halfedges[i]->source();
      ring.push_back({v->point(), v->data() > 1});
    }
    if (!ring.empty()) rings.push_back(std::move(ring));
  }
  return rings;
}

// Whether a ring is on average thinner than `width` (twice its area against its length): a sliver that
// rounding by less than that could turn over or leave on the other side of an edge without crossing it.
bool thinnerThan(const Ring& ring, double width) {
  // Summed about its first corner, so that the area keeps the digits a ring far from 0 needs.
  const Vec2 o = ring.front();
  double twice = 0, length = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    twice += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
    length += portable::hypot(b.x - a.x, b.y - a.y);
  }
  return std::abs(twice) < width * length;
}

// Rings in doubles, each corner rounded; consecutive corners that round onto one point are kept once, and
// slivers thinner than a few steps of a double at `reach` (the farthest coordinate) are left out. `moved`
// tells for every point (ring after ring) whether rounding moved it.
Profile roundedRings(const std::vector<std::vector<Corner>>& rings, double reach, std::vector<bool>& moved) {
  const double sliver = 4 * (std::nextafter(reach, INFINITY) - reach);
  Profile out;
  for (const std::vector<Corner>& exact : rings) {
    const std::vector<Corner> ring = withoutCollinear(exact);
    if (ring.size() < 3) continue;
    Ring points;
    std::vector<bool> ring_moved;
    points.reserve(ring.size());
    for (const Corner& c : ring) {
      bool off = false;
      const Vec2 q{rounded(c.at.x(), off), rounded(c.at.y(), off)};
      if (points.empty() || q.x != points.back().x || q.y != points.back().y) {
        points.push_back(q);
        ring_moved.push_back(off);
      } else if (off) {
        ring_moved.back() = true;
      }
    }
    while (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y) {
      points.pop_back();
      ring_moved.front() = ring_moved.front() || ring_moved.back();
      ring_moved.pop_back();
    }
    if (points.size() < 3 || thinnerThan(points, sliver)) continue;
    out.rings.push_back(std::move(points));
    moved.insert(moved.end(), ring_moved.begin(), ring_moved.end());
  }
  return out;
}

SegmentTraits::X_monotone_curve_2 segment(const CountedSegment& s) {
  return {Point(s.from.x, s.from.y), Point(s.to.x, s.to.y)};
}

// Fails before the arrangement is built when the segments cross more often than the limit allows.
void checkCrossings(const std::vector<CountedSegment>& segments) {
  const long long box_pairs = crossing_limit > std::numeric_limits<long long>::max() / kBoxPairsPerCrossing
                                  ? std::numeric_limits<long long>::max()
                                  : kBoxPairsPerCrossing * crossing_limit;
  const Crossings found = crossingPairs(segments, crossing_limit, box_pairs);
  if (found == Crossings::Within) return;
  if (found == Crossings::Unknown) {
    std::vector<SegmentTraits::X_monotone_curve_2> curves;
    curves.reserve(segments.size());
    for (const CountedSegment& s : segments) curves.push_back(segment(s));
    if (crossingsUpTo(curves, crossing_limit) <= crossing_limit) return;
  }
  throw TooManyCrossings(crossing_limit);
}

// The farthest coordinate from 0 of any segment's ends.
double reachOf(const std::vector<CountedSegment>& segments) {
  double reach = 0;
  for (const CountedSegment& s : segments) {
    reach = std::max({reach, std::abs(s.from.x), std::abs(s.from.y), std::abs(s.to.x), std::abs(s.to.y)});
  }
  return reach;
}

// Features of a region under 2^-30 of its reach (about 1e-9 of it, the mesh boolean's tolerance: what
// near-coincident edges of separate shapes leave, slivers and corners a double's step apart) are too small to
// build on: triangles over them have no area. Where a region has them, or rounding broke its rings, its
// segments are snapped to a grid of 2^-28 of the reach, which moves no corner by more than 2e-9 of it.
constexpr int kSmallestFeature = -30;
constexpr int kSnapGrid = -28;

// Snap rounding of the segments to a grid of squares of side `pixel`: every segment becomes a path through
// the centres of the squares it passes that hold an end or a crossing of any segment, and no two paths cross
// but at those centres. The region of the paths has no corner off the grid, which doubles hold exactly.
std::vector<CountedSegment> snapped(const std::vector<CountedSegment>& segments, double pixel) {
  using SnapTraits = CGAL::Snap_rounding_traits_2<K>;
  std::vector<K::Segment_2> input;
  input.reserve(segments.size());
  for (const CountedSegment& s : segments) input.emplace_back(Point(s.from.x, s.from.y), Point(s.to.x, s.to.y));
  std::list<std::list<Point>> paths;
  CGAL::snap_rounding_2<SnapTraits>(input.begin(), input.end(), paths, pixel, false, false, 1);
  std::vector<CountedSegment> out;
  auto path = paths.begin();
  for (const CountedSegment& s : segments) {
    bool unused = false;
    const Point* previous = nullptr;
    for (const Point& p : *path) {
      if (previous != nullptr) {
        const Vec2 a{rounded(previous->x(), unused), rounded(previous->y(), unused)};
        const Vec2 b{rounded(p.x(), unused), rounded(p.y(), unused)};
        if (a.x != b.x || a.y != b.y) out.push_back(counted(a, b, s.count));
      }
      previous = &p;
    }
    ++path;
  }
  return merged(std::move(out));
}

// The region the rule keeps of the counted segments (no two overlapping), its corners rounded to doubles;
// `corners` (when given) gets where every vertex of the arrangement lies, roughly.
Profile regionOf(const std::vector<CountedSegment>& segments, Fill fill, std::vector<bool>& moved,
                 std::vector<Vec2>* corners = nullptr) {
  std::vector<Traits::X_monotone_curve_2> curves;
  curves.reserve(segments.size());
  for (const CountedSegment& s : segments) curves.emplace_back(segment(s), s.count);
  auto arr = std::make_unique<Arrangement>();
  try {
    CGAL::insert(*arr, curves.begin(), curves.end());
  } catch (...) {
    // A sweep broken off (out of memory) leaves the arrangement's links half made: taking it apart would
    // follow them, so it is left as it is and only the failure goes on.
    (void)arr.release();
    throw;
  }
  if (corners != nullptr) {
    for (auto v = arr->vertices_begin(); v != arr->vertices_end(); ++v) {
      corners->push_back({CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y())});
    }
  }
  markWindings(*arr);
  moved.clear();
  return roundedRings(ringsOf(boundaryOf(*arr, fill)), reachOf(segments), moved);
}

// Snap rounding looks, for every segment, at every vertex within its box: beyond this many looks a segment,
// it would take longer than the region itself (long segments crossing thousands of others).
constexpr long long kSnapLooksPerSegment = 16;
// How often a region whose rounding broke its rings, too costly to snap, is computed again from its own rounded
// rings (each time the broken places are a double's step apart at most, and fewer).
constexpr int kRoundingRepairs = 3;

Profile region(const std::vector<CountedSegment>& segments, Fill fill) {
  checkCrossings(segments);
  int exponent = 0;
  std::frexp(reachOf(segments), &exponent);
  const double smallest = std::ldexp(1.0, exponent + kSmallestFeature);
  std::vector<bool> moved;
  std::vector<Vec2> corners;
  Profile out = regionOf(segments, fill, moved, &corners);
  RingState state = stateOf(out, moved, smallest);
  if (state == RingState::Clean) return out;
  const long long looks = kSnapLooksPerSegment * static_cast<long long>(segments.size() + corners.size());
  if (fewPointsInBoxes(segments, corners, looks)) {
    return regionOf(snapped(segments, std::ldexp(1.0, exponent + kSnapGrid)), fill, moved);
  }
  // Small features alone leave a region that can be built on, if with a few triangles of little area.
  for (int repair = 0; repair < kRoundingRepairs && state == RingState::Broken; ++repair) {
    std::vector<WeightedRing> again;
    for (const Ring& ring : out.rings) again.push_back({&ring, 1});
    out = regionOf(countedSegments(again), Fill::Positive, moved);
    state = stateOf(out, moved, smallest);
  }
  return out;
}

}  // namespace

TooManyCrossings::TooManyCrossings(long long limit)
    : std::runtime_error("the outlines of a 2D region cross more than " + std::to_string(limit) + " times") {}

void limitCrossings(long long most) { crossing_limit = most; }

Profile windingRegion(const std::vector<WeightedRing>& rings, Fill fill) { return region(countedSegments(rings), fill); }

Profile windingRegion(const std::vector<CountedSegment>& segments, Fill fill) { return region(segments, fill); }

}  // namespace kernel
