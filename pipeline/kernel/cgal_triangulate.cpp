// Cap triangulation of profiles: a constrained Delaunay triangulation of all rings, keeping the faces
// at an odd nesting depth (inside an outline, outside its holes).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numeric>
#include <unordered_map>
#include <utility>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Hilbert_sort_median_2.h>
#include <CGAL/Multiscale_sort.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "kernel/internal.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::uint32_t, K>;
// Nesting depth (-1 until visited) and the face's place among the triangles kept (-1 for none).
struct FaceInfo {
  int depth = -1;
  std::int64_t kept = -1;
};
using Fbi = CGAL::Triangulation_face_base_with_info_2<FaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

void markDepths(Cdt& cdt) {
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().depth = -1;
  // Flood each region; crossing a constrained edge starts a region one level deeper.
  std::deque<Cdt::Edge> borders;
  const auto flood = [&](Cdt::Face_handle start, int depth) {
    if (start->info().depth != -1) return;
    std::deque<Cdt::Face_handle> queue{start};
    while (!queue.empty()) {
      const Cdt::Face_handle f = queue.front();
      queue.pop_front();
      if (f->info().depth != -1) continue;
      f->info().depth = depth;
      for (int i = 0; i < 3; ++i) {
        const Cdt::Face_handle n = f->neighbor(i);
        if (n->info().depth != -1) continue;
        if (cdt.is_constrained(Cdt::Edge(f, i))) {
          borders.push_back(Cdt::Edge(f, i));
        } else {
          queue.push_back(n);
        }
      }
    }
  };
  flood(cdt.infinite_face(), 0);
  while (!borders.empty()) {
    const Cdt::Edge e = borders.front();
    borders.pop_front();
    const Cdt::Face_handle n = e.first->neighbor(e.second);
    if (n->info().depth == -1) flood(n, e.first->info().depth + 1);
  }
}

// Sorting traits over indices of points: less along an axis, ties going to the lower index. A total order, so
// a median split takes the same points with every standard library's nth_element.
class ByCoordinate {
 public:
  using Point_2 = std::size_t;
  explicit ByCoordinate(const std::vector<K::Point_2>& points) : points_(&points) {}
  template <int axis>
  struct Less {
    const std::vector<K::Point_2>* points;
    bool operator()(std::size_t a, std::size_t b) const {
      const double u = (*points)[a].cartesian(axis), v = (*points)[b].cartesian(axis);
      return u < v || (u == v && a < b);
    }
  };
  Less<0> less_x_2_object() const { return {points_}; }
  Less<1> less_y_2_object() const { return {points_}; }

 private:
  const std::vector<K::Point_2>* points_;
};

// The points' indices in rounds of growing size (each a quarter of the next), each round along a space-filling
// curve. The shuffle is a fixed generator in 64-bit integers and the curve is split down to single points (not
// to CGAL's default of four, whose order nth_element would leave), so every build inserts in the same order.
std::vector<std::size_t> insertionOrder(const std::vector<K::Point_2>& points) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::uint64_t state = 0;
  for (std::size_t i = order.size(); i > 1; --i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    std::swap(order[i - 1], order[(state >> 32) % i]);
  }
  using Curve = CGAL::Hilbert_sort_median_2<ByCoordinate, CGAL::Sequential_tag>;
  CGAL::Multiscale_sort<Curve>(Curve(ByCoordinate(points), 1), 16, 0.25)(order.begin(), order.end());
  return order;
}

// Where rings meet in a point (or one ring passes it twice), that point is one vertex of the triangulation
// but several points of the profile: each triangle there takes the point of the ring whose corner it fills,
// turning from the ring's edge to its next point round to its edge from the point before, so every ring's
// walls meet the caps on the ring's own vertex.
void takeOwnCorners(const Cdt& cdt, const Profile& profile, const std::vector<Cdt::Vertex_handle>& handles,
                    std::vector<Triangle>& out) {
  // Round each such vertex once: its faces by the vertex that follows it in them, counter-clockwise.
  std::unordered_map<const void*, std::unordered_map<const void*, Cdt::Face_handle>> faces_after;
  const auto facesAfter = [&](Cdt::Vertex_handle v) -> const std::unordered_map<const void*, Cdt::Face_handle>& {
    auto [it, added] = faces_after.try_emplace(&*v);
    if (added) {
      auto around = cdt.incident_faces(v);
      const auto stop = around;
      do {
        it->second.emplace(&*around->vertex(Cdt::ccw(around->index(v))), around);
      } while (++around != stop);
    }
    return it->second;
  };
  std::size_t first = 0;
  for (const auto& ring : profile.rings) {
    const std::size_t n = ring.size();
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = first + j;
      const Cdt::Vertex_handle v = handles[i];
      if (v->info() == i) continue;  // the point the vertex names already
      // The nearest points before and after that lie elsewhere.
      std::size_t after = 1, before = 1;
      while (after < n && handles[first + (j + after) % n] == v) ++after;
      while (before < n && handles[first + (j + n - before) % n] == v) ++before;
      if (after == n) continue;
      const Cdt::Vertex_handle next = handles[first + (j + after) % n], prev = handles[first + (j + n - before) % n];
      const auto& after_v = facesAfter(v);
      const auto start = after_v.find(&*next);
      if (start == after_v.end()) continue;
      Cdt::Face_handle f = start->second;
      for (std::size_t steps = 0; steps < after_v.size(); ++steps) {
        if (!cdt.is_infinite(f) && f->info().kept >= 0) {
          for (std::uint32_t& corner : out[static_cast<std::size_t>(f->info().kept)]) {
            if (corner == v->info()) corner = static_cast<std::uint32_t>(i);
          }
        }
        const int k = f->index(v);
        if (f->vertex(Cdt::cw(k)) == prev) break;
        f = f->neighbor(Cdt::ccw(k));
      }
    }
    first += n;
  }
}

// The triangulation of the points stretched by `stretch` (factors of 1 or 2: exact, so every corner keeps
// its side of every line and the triangles are those of the profile itself). The points go in along a
// space-filling curve: in the order of a ring, each would flip its way across all before it. Which of
// cocircular points' triangulations is made depends on that order alone.
std::vector<Triangle> delaunay(const Profile& profile, const std::vector<Vec2>& inner, Vec2 stretch) {
  std::vector<K::Point_2> points;
  for (const auto& ring : profile.rings) {
    for (const Vec2& p : ring) points.emplace_back(stretch.x * p.x, stretch.y * p.y);
  }
  for (const Vec2& p : inner) points.emplace_back(stretch.x * p.x, stretch.y * p.y);
  Cdt cdt;
  std::vector<Cdt::Vertex_handle> handles(points.size());
  Cdt::Face_handle hint;
  for (const std::size_t i : insertionOrder(points)) {
    handles[i] = cdt.insert(points[i], hint);
    hint = handles[i]->face();
  }
  // A repeated point keeps one vertex; its latest index names the same position.
  for (std::size_t i = 0; i < handles.size(); ++i) handles[i]->info() = static_cast<std::uint32_t>(i);
  const std::size_t vertices = cdt.number_of_vertices();
  std::size_t first = 0;
  for (const auto& ring : profile.rings) {
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const auto a = handles[first + j], b = handles[first + (j + 1) % ring.size()];
      if (a != b) cdt.insert_constraint(a, b);
    }
    first += ring.size();
  }
  // Crossing edges got a vertex where they cross, which is no point of the profile.
  if (cdt.number_of_vertices() != vertices) throw CrossingRings();
  markDepths(cdt);
  std::vector<Triangle> out;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info().depth % 2 == 1) {
      f->info().kept = static_cast<std::int64_t>(out.size());
      out.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    }
  }
  takeOwnCorners(cdt, profile, handles, out);
  return out;
}

// Triangles lower over their longest side than `limit`.
std::size_t lowTriangles(const std::vector<Vec2>& points, const std::vector<Triangle>& triangles, double limit) {
  std::size_t count = 0;
  for (const Triangle& t : triangles) {
    const Vec2 a = points[t[0]], b = points[t[1]], c = points[t[2]];
    const double twice_area = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    const double longest = std::max({portable::hypot(b.x - a.x, b.y - a.y), portable::hypot(c.x - b.x, c.y - b.y),
                                     portable::hypot(a.x - c.x, a.y - c.y)});
    count += twice_area < limit * longest;
  }
  return count;
}

}  // namespace

// Points on a circle are all but cocircular, and there the Delaunay rule is left to their last digits: most
// triangles it makes join three neighbouring points, so low that rounding to float32 flattens them (from
// about 12,900 segments on). Stretched to twice its height or width a circle is no longer round; of the
// triangulations of the profile as it is and stretched, the one with the fewest low triangles is kept.
std::vector<Triangle> triangulate(const Profile& profile, const std::vector<Vec2>& inner) {
  std::vector<Vec2> points;
  for (const auto& ring : profile.rings) points.insert(points.end(), ring.begin(), ring.end());
  points.insert(points.end(), inner.begin(), inner.end());
  double extent = 0;
  for (const Vec2& p : points) extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
  // Eight times float32's step at the farthest coordinate.
  const double limit = std::ldexp(extent, -20);
  std::vector<Triangle> best = delaunay(profile, inner, {1, 1});
  std::size_t lows = lowTriangles(points, best, limit);
  for (const Vec2 stretch : {Vec2{1, 2}, Vec2{2, 1}}) {
    if (lows == 0) break;
    std::vector<Triangle> other = delaunay(profile, inner, stretch);
    const std::size_t other_lows = lowTriangles(points, other, limit);
    if (other_lows < lows) std::tie(best, lows) = std::make_pair(std::move(other), other_lows);
  }
  return best;
}

}  // namespace kernel
