// Cap triangulation of profiles: a constrained Delaunay triangulation of all rings, keeping the faces
// at an odd nesting depth (inside an outline, outside its holes).
#include <deque>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "kernel/internal.h"

namespace kernel {
namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::uint32_t, K>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<int, K>;  // nesting depth, -1 until visited
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

void markDepths(Cdt& cdt) {
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = -1;
  // Flood each region; crossing a constrained edge starts a region one level deeper.
  std::deque<Cdt::Edge> borders;
  const auto flood = [&](Cdt::Face_handle start, int depth) {
    if (start->info() != -1) return;
    std::deque<Cdt::Face_handle> queue{start};
    while (!queue.empty()) {
      const Cdt::Face_handle f = queue.front();
      queue.pop_front();
      if (f->info() != -1) continue;
      f->info() = depth;
      for (int i = 0; i < 3; ++i) {
        const Cdt::Face_handle n = f->neighbor(i);
        if (n->info() != -1) continue;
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
    if (n->info() == -1) flood(n, e.first->info() + 1);
  }
}

}  // namespace

std::vector<Triangle> triangulate(const Profile& profile) {
  Cdt cdt;
  std::uint32_t next = 0;
  for (const auto& ring : profile.rings) {
    std::vector<Cdt::Vertex_handle> handles;
    for (const Vec2& p : ring) {
      // A repeated point keeps one vertex; its latest index names the same position.
      const Cdt::Vertex_handle v = cdt.insert(K::Point_2(p.x, p.y));
      v->info() = next++;
      handles.push_back(v);
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const auto a = handles[i], b = handles[(i + 1) % handles.size()];
      if (a != b) cdt.insert_constraint(a, b);
    }
  }
  markDepths(cdt);
  std::vector<Triangle> out;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info() % 2 == 1) out.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
  }
  return out;
}

}  // namespace kernel
