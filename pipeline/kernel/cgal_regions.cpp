// Regions of the plane by winding numbers: every ring goes into one arrangement of segments in exact
// numbers, each edge counting how often it is run left to right, and a walk over the faces sums those
// counts into each face's winding number. Unions, differences, intersections, offsets and the filling of
// raw contours are all this one computation with different weights and rules.
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

#include <CGAL/Arr_curve_data_traits_2.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include "kernel/internal.h"

namespace kernel {
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = K::Point_2;

// Overlapping pieces of several rings add up their counts.
struct AddCounts {
  int operator()(int a, int b) const { return a + b; }
};

using SegmentTraits = CGAL::Arr_segment_traits_2<K>;
using Traits = CGAL::Arr_curve_data_traits_2<SegmentTraits, int, AddCounts>;
using Arrangement = CGAL::Arrangement_2<Traits>;
using Halfedge = Arrangement::Halfedge_const_handle;
using FaceHandle = Arrangement::Face_const_handle;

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

// Handles are keyed by the address of what they point at.
const void* key(FaceHandle f) { return &*f; }
const void* key(Halfedge h) { return &*h; }

std::map<const void*, int> windingNumbers(const Arrangement& arr) {
  std::map<const void*, int> winding{{key(arr.unbounded_face()), 0}};
  std::deque<FaceHandle> queue{arr.unbounded_face()};
  const auto visit = [&](Halfedge first, int here) {
    Halfedge h = first;
    do {
      const FaceHandle other = h->twin()->face();
      if (winding.emplace(key(other), here - rise(h)).second) queue.push_back(other);
    } while ((h = h->next()) != first);
  };
  while (!queue.empty()) {
    const FaceHandle f = queue.front();
    queue.pop_front();
    const int here = winding.at(key(f));
    if (!f->is_unbounded()) visit(f->outer_ccb(), here);
    for (auto hole = f->inner_ccbs_begin(); hole != f->inner_ccbs_end(); ++hole) visit(*hole, here);
  }
  return winding;
}

// An exact coordinate as a double, the same in every build: the interval around an exact number is the
// tightest one in both number types, while a lazy number's own interval is as wide as the build's rounding
// made it (the WebAssembly build cannot round upwards and widens every step). A lazy interval of one point
// (a corner given in doubles) is that number in both.
double rounded(const K::FT& value) {
  const auto lazy = value.approx();
  if (lazy.inf() == lazy.sup()) return lazy.inf();
  const std::pair<double, double> around = CGAL::to_interval(value.exact());
  return (around.first + around.second) / 2;
}

// Drops points that lie on the straight line through their neighbours.
std::vector<Point> withoutCollinear(std::vector<Point> ring) {
  bool changed = true;
  while (changed && ring.size() >= 3) {
    changed = false;
    std::vector<Point> kept;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point& prev = kept.empty() ? ring[(i + ring.size() - 1) % ring.size()] : kept.back();
      const Point& next = ring[(i + 1) % ring.size()];
      if (CGAL::collinear(prev, ring[i], next)) {
        changed = true;
      } else {
        kept.push_back(ring[i]);
      }
    }
    ring = std::move(kept);
  }
  return ring;
}

}  // namespace

Profile windingRegion(const std::vector<WeightedRing>& rings, Fill fill) {
  std::vector<Traits::Curve_2> segments;
  for (const WeightedRing& r : rings) {
    const Ring& ring = *r.ring;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a(ring[i].x, ring[i].y), b(ring[(i + 1) % ring.size()].x, ring[(i + 1) % ring.size()].y);
      const CGAL::Comparison_result order = CGAL::compare_xy(a, b);
      if (order == CGAL::EQUAL || r.weight == 0) continue;
      // Stored left to right; the count says how often, and which way, the ring runs along it.
      const int count = order == CGAL::SMALLER ? r.weight : -r.weight;
      segments.emplace_back(order == CGAL::SMALLER ? SegmentTraits::Curve_2(a, b) : SegmentTraits::Curve_2(b, a), count);
    }
  }
  Arrangement arr;
  CGAL::insert(arr, segments.begin(), segments.end());
  const std::map<const void*, int> winding = windingNumbers(arr);
  const auto inside = [&](FaceHandle f) { return keeps(fill, winding.at(key(f))); };

  // Boundary halfedges have the region on their left and the outside on their right. They are walked in the
  // arrangement's own order: an order by address would follow where each build's allocator puts them.
  std::vector<Halfedge> boundary;
  std::unordered_map<const void*, std::size_t> position;
  for (auto h = arr.halfedges_begin(); h != arr.halfedges_end(); ++h) {
    if (inside(h->face()) && !inside(h->twin()->face())) {
      position.emplace(key(h), boundary.size());
      boundary.push_back(h);
    }
  }
  std::vector<bool> walked(boundary.size(), false);
  const auto unwalked = [&](Halfedge h) {
    const auto it = position.find(key(h));
    return it != position.end() && !walked[it->second];
  };
  Profile out;
  for (std::size_t start = 0; start < boundary.size(); ++start) {
    if (walked[start]) continue;
    std::vector<Point> ring;
    const Halfedge first = boundary[start];
    Halfedge h = first;
    while (unwalked(h)) {
      walked[position.at(key(h))] = true;
      ring.push_back(h->source()->point());
      // Turn round the end vertex, staying inside, to the next boundary halfedge; back at the start, the
      // ring is closed (where regions touch at a corner, the walk must not run on into the other one).
      Halfedge g = h->next();
      while (g != first && !unwalked(g) && g != h->twin()) g = g->twin()->next();
      h = g;
    }
    ring = withoutCollinear(std::move(ring));
    if (ring.size() < 3) continue;
    // Corners closer than a double's step round onto one point; it is kept once.
    Ring points;
    points.reserve(ring.size());
    for (const Point& p : ring) {
      const Vec2 q{rounded(p.x()), rounded(p.y())};
      if (points.empty() || q.x != points.back().x || q.y != points.back().y) points.push_back(q);
    }
    while (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y) points.pop_back();
    if (points.size() >= 3) out.rings.push_back(std::move(points));
  }
  return out;
}

}  // namespace kernel
