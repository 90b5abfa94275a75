// The exact volume of a fold over several operands without building its result: a chain of corefinements
// refines near-coincident surfaces again at every step, which grows without bound for operands turned by a
// millionth of a degree. Here every face of every operand is cut only by the traces of the other operands on
// it, so no point is built from a point built before.
//
// The volume is the flux of (x, 0, 0) through the result's boundary. A piece of an operand's face lies on
// that boundary when the fold differs behind it and in front of it; where faces of several operands coincide
// the piece counts once, for the first of them.
#include "boolean_oracle.h"
#include "boolean_oracle_exact.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Constrained_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_2.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace boolean_oracle {
namespace {

using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_face_graph_triangle_primitive<Exact>>>;
using Inside = CGAL::Side_of_triangle_mesh<Exact, K>;
using Face = CGAL::Triangulation_face_base_with_info_2<bool, K, CGAL::Constrained_triangulation_face_base_2<K>>;
using Cut = CGAL::Constrained_triangulation_2<
    K, CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_2<K>, Face>, CGAL::Exact_intersections_tag>;
using kernel::boolean::Op;
using Rational = std::decay_t<decltype(CGAL::exact(K::FT()))>;

K::Triangle_3 triangleOf(const Exact& m, Exact::Face_index f) {
  const Exact::Halfedge_index h = m.halfedge(f);
  return {m.point(m.source(h)), m.point(m.target(h)), m.point(m.target(m.next(h)))};
}

// Seen along x: the faces are cut in their projection on the yz plane.
K::Point_2 flat(const K::Point_3& p) { return {p.y(), p.z()}; }

bool fold(Op op, const std::vector<bool>& in) {
  switch (op) {
    case Op::Union:
      return std::find(in.begin(), in.end(), true) != in.end();
    case Op::Intersection:
      return std::find(in.begin(), in.end(), false) == in.end();
    case Op::Difference:
      return in[0] && std::find(in.begin() + 1, in.end(), true) == in.end();
  }
  return false;
}

// A face of another operand in the plane of the face being cut, over part of it.
struct Coplanar {
  std::size_t operand;
  K::Triangle_2 shadow;
  bool facingAlike;
};

struct Operand {
  const Exact& mesh;
  Tree tree;
  Inside inside;
  explicit Operand(const Exact& m) : mesh(m), tree(faces(m).first, faces(m).second, m), inside(m) {}
};

class Fold {
 public:
  Fold(const std::vector<Exact>& meshes, Op op) : op_(op) {
    for (const Exact& m : meshes) operands_.push_back(std::make_unique<Operand>(m));
  }

  Rational flux() const {
    Rational sum = 0;
    for (std::size_t i = 0; i < operands_.size(); ++i) {
      const Exact& m = operands_[i]->mesh;
      for (const Exact::Face_index f : m.faces()) sum += fluxThrough(i, triangleOf(m, f));
    }
    return sum;
  }

 private:
  // Through the pieces of face t of operand i that lie on the result's boundary.
  Rational fluxThrough(std::size_t i, const K::Triangle_3& t) const {
    const K::Plane_3 plane = t.supporting_plane();
    const CGAL::Sign facing = CGAL::sign(plane.a());
    if (facing == CGAL::ZERO) return 0;  // (x, 0, 0) runs along it
    Cut cut;
    for (int k = 0; k < 3; ++k) cut.insert_constraint(flat(t[k]), flat(t[(k + 1) % 3]));
    std::vector<Coplanar> coplanar;
    for (std::size_t j = 0; j < operands_.size(); ++j) {
      if (j == i) continue;
      const Operand& other = *operands_[j];
      std::vector<Exact::Face_index> near;
      other.tree.all_intersected_primitives(t, std::back_inserter(near));
      for (const Exact::Face_index g : near) {
        const K::Triangle_3 u = triangleOf(other.mesh, g);
        const auto common = CGAL::intersection(t, u);
        if (!common) continue;
        if (const auto* s = boost::get<K::Segment_3>(&*common)) {
          cut.insert_constraint(flat(s->source()), flat(s->target()));
          continue;
        }
        std::vector<K::Point_3> corners;
        if (const auto* overlap = boost::get<K::Triangle_3>(&*common)) {
          corners = {(*overlap)[0], (*overlap)[1], (*overlap)[2]};
        } else if (const auto* polygon = boost::get<std::vector<K::Point_3>>(&*common)) {
          corners = *polygon;
        }
        if (corners.empty()) continue;
        for (std::size_t k = 0; k < corners.size(); ++k) {
          cut.insert_constraint(flat(corners[k]), flat(corners[(k + 1) % corners.size()]));
        }
        coplanar.push_back({j, {flat(u[0]), flat(u[1]), flat(u[2])}, CGAL::sign(u.supporting_plane().a()) == facing});
      }
    }
    // Pieces bounded by the cuts, each taking the fold's value at a point inside one of its triangles.
    for (const auto f : cut.finite_face_handles()) f->info() = false;  // not yet in a piece
    Rational sum = 0;
    for (const auto seed : cut.finite_face_handles()) {
      if (seed->info()) continue;
      std::vector<Cut::Face_handle> piece{seed}, todo{seed};
      seed->info() = true;
      while (!todo.empty()) {
        const Cut::Face_handle f = todo.back();
        todo.pop_back();
        for (int k = 0; k < 3; ++k) {
          const Cut::Face_handle n = f->neighbor(k);
          if (f->is_constrained(k) || cut.is_infinite(n) || n->info()) continue;
          n->info() = true;
          piece.push_back(n);
          todo.push_back(n);
        }
      }
      const int weight = weightAt(i, plane, centroidOf(seed), coplanar);
      if (weight == 0) continue;
      // The flux of (x, 0, 0) through a triangle seen along x: its seen area times x at its centroid.
      K::FT piece_flux = 0;
      for (const Cut::Face_handle f : piece) {
        const K::Point_2 c = centroidOf(f);
        piece_flux += CGAL::area(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point()) *
                      xOn(plane, c);
      }
      sum += CGAL::exact(piece_flux) * (weight * static_cast<int>(facing));
    }
    return sum;
  }

  static K::Point_2 centroidOf(Cut::Face_handle f) {
    return CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
  }

  static K::FT xOn(const K::Plane_3& plane, const K::Point_2& p) {
    return -(plane.b() * p.x() + plane.c() * p.y() + plane.d()) / plane.a();
  }

  // 1 where the fold holds behind the face and not in front of it, -1 the other way round, 0 where it does
  // not change or where another operand's face, first in the fold, covers the point.
  int weightAt(std::size_t i, const K::Plane_3& plane, const K::Point_2& p,
               const std::vector<Coplanar>& coplanar) const {
    const K::Point_3 at(xOn(plane, p), p.x(), p.y());
    std::vector<bool> behind(operands_.size()), before(operands_.size());
    behind[i] = true;
    before[i] = false;
    for (std::size_t j = 0; j < operands_.size(); ++j) {
      if (j == i) continue;
      const CGAL::Bounded_side side = operands_[j]->inside(at);
      if (side != CGAL::ON_BOUNDARY) {
        behind[j] = before[j] = side == CGAL::ON_BOUNDED_SIDE;
        continue;
      }
      const auto face = std::find_if(coplanar.begin(), coplanar.end(), [&](const Coplanar& c) {
        return c.operand == j && c.shadow.has_on_bounded_side(p);
      });
      if (face == coplanar.end()) throw std::runtime_error("oracle: a point between the cuts lies on an edge");
      if (j < i) return 0;
      behind[j] = face->facingAlike;
      before[j] = !face->facingAlike;
    }
    return static_cast<int>(fold(op_, behind)) - static_cast<int>(fold(op_, before));
  }

  Op op_;
  std::vector<std::unique_ptr<Operand>> operands_;
};

}  // namespace

double volume(const std::vector<kernel::boolean::Mesh>& operands, Op op) {
  if (operands.empty()) return 0;
  if (operands.size() == 2) return volume(operands[0], operands[1], op);
  std::vector<Exact> meshes;
  for (const kernel::boolean::Mesh& m : operands) meshes.push_back(exactMesh(m));
  return CGAL::to_double(Fold(meshes, op).flux());
}

}  // namespace boolean_oracle
