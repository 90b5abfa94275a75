// Regions of the plane by winding numbers: every ring goes into one arrangement of segments in exact
// numbers, each edge counting how often it is run left to right, and a walk over the faces sums those
// counts into each face's winding number. Unions, differences, intersections, offsets and the filling of
// raw contours are all this one computation with different weights and rules.
#include <deque>
#include <map>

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

  // Boundary halfedges have the region on their left and the outside on their right.
  std::map<const void*, Halfedge> boundary;
  for (auto h = arr.halfedges_begin(); h != arr.halfedges_end(); ++h) {
    if (inside(h->face()) && !inside(h->twin()->face())) boundary.emplace(key(h), h);
  }
  Profile out;
  while (!boundary.empty()) {
    std::vector<Point> ring;
    const Halfedge first = boundary.begin()->second;
    Halfedge h = first;
    while (boundary.erase(key(h)) == 1) {
      ring.push_back(h->source()->point());
      // Turn round the end vertex, staying inside, to the next boundary halfedge; back at the start, the
      // ring is closed (where regions touch at a corner, the walk must not run on into the other one).
      Halfedge g = h->next();
      while (g != first && boundary.count(key(g)) == 0 && g != h->twin()) g = g->twin()->next();
      h = g;
    }
    ring = withoutCollinear(std::move(ring));
    if (ring.size() < 3) continue;
    Ring points;
    points.reserve(ring.size());
    for (const Point& p : ring) points.push_back({CGAL::to_double(p.x()), CGAL::to_double(p.y())});
    out.rings.push_back(std::move(points));
  }
  return out;
}

}  // namespace kernel
