// 3D booleans by corefinement in exact numbers. The only unit that includes the corefinement code:
// it takes about a minute and over 1 GB to compile.
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "kernel/internal.h"

namespace kernel {

namespace PMP = CGAL::Polygon_mesh_processing;
using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Face = Mesh::Face_index;
using ColourMap = Mesh::Property_map<Face, Rgb>;

struct ExactMesh {
  Mesh mesh;
};

namespace {

constexpr const char* kColourProperty = "f:rgb";

ColourMap colours(Mesh& m) { return m.add_property_map<Face, Rgb>(kColourProperty, Rgb{}).first; }

// Faces of the exact mesh come in the order of the solid's triangles (see fromExact); the colours are
// taken from the solid, which may have been recoloured since.
Mesh toExact(const Solid& s) {
  const std::vector<Rgb> face_colours = faceColorsOf(s);
  if (s.data()->exact) {
    Mesh m = s.data()->exact->mesh;
    ColourMap map = colours(m);
    std::size_t i = 0;
    for (const Face f : m.faces()) map[f] = face_colours[i++];
    return m;
  }
  Mesh m;
  std::vector<Mesh::Vertex_index> handles;
  handles.reserve(s.vertices().size());
  for (const Vec3& p : s.vertices()) handles.push_back(m.add_vertex(K::Point_3(p.x, p.y, p.z)));
  ColourMap map = colours(m);
  for (std::size_t i = 0; i < s.triangles().size(); ++i) {
    const Triangle& t = s.triangles()[i];
    const Face f = m.add_face(handles[t[0]], handles[t[1]], handles[t[2]]);
    if (f == Mesh::null_face()) throw std::runtime_error("solid is not a valid closed mesh");
    map[f] = face_colours[i];
  }
  return m;
}

// Carries each face's colour to the faces it is split into and copied as.
struct ColourVisitor : PMP::Corefinement::Default_visitor<Mesh> {
  struct State {
    std::map<const Mesh*, ColourMap> maps;
    Rgb pending;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  void track(Mesh& m) { state->maps.emplace(&m, colours(m)); }
  void before_subface_creations(Face f, Mesh& m) { state->pending = state->maps.at(&m)[f]; }
  void after_subface_created(Face f, Mesh& m) { state->maps.at(&m)[f] = state->pending; }
  void after_face_copy(Face from, const Mesh& src, Face to, Mesh& dst) {
    state->maps.at(&dst)[to] = state->maps.at(&src)[from];
  }
};

Solid fromExact(std::shared_ptr<ExactMesh> exact, bool coloured, bool touching_parts) {
  const Mesh& m = exact->mesh;
  SolidData out;
  std::vector<std::uint32_t> index(m.number_of_vertices() + m.number_of_removed_vertices());
  // Rounded from the exact value: a lazy number's approximation depends on what was evaluated before, and
  // equal results (an object and its copy) must give equal doubles.
  const auto rounded = [](const K::FT& c) { return CGAL::to_double(CGAL::exact(c)); };
  for (const auto v : m.vertices()) {
    const K::Point_3& p = m.point(v);
    index[v.idx()] = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({rounded(p.x()), rounded(p.y()), rounded(p.z())});
  }
  const auto map = m.property_map<Face, Rgb>(kColourProperty).first;
  for (const Face f : m.faces()) {
    Triangle t{};
    int k = 0;
    for (const auto v : CGAL::vertices_around_face(m.halfedge(f), m)) {
      if (k < 3) t[k] = index[v.idx()];
      ++k;
    }
    if (k != 3) throw std::runtime_error("boolean result is not a triangle mesh");
    out.triangles.push_back(t);
    if (coloured) out.face_colors.push_back(map[f]);
  }
  out.exact = std::move(exact);
  out.touching_parts = touching_parts;
  return makeSolid(std::move(out));
}

// Corefinement of a self-intersecting mesh is undefined (it may loop forever or crash). A boolean's exact
// result never self-intersects; a mesh taken from doubles may, when they were rounded from one.
Mesh checkedOperand(const Solid& s) {
  Mesh m = toExact(s);
  if (!s.data()->exact && PMP::does_self_intersect(m)) throw std::runtime_error("boolean operand intersects itself");
  return m;
}

}  // namespace

std::shared_ptr<const ExactMesh> translatedExact(const std::shared_ptr<const ExactMesh>& exact, Vec3 v) {
  if (!exact) return nullptr;
  auto moved = std::make_shared<ExactMesh>(*exact);
  const K::Vector_3 shift(v.x, v.y, v.z);
  for (const auto vertex : moved->mesh.vertices()) moved->mesh.point(vertex) = moved->mesh.point(vertex) + shift;
  return moved;
}

std::shared_ptr<const ExactMesh> concatenatedExact(const std::vector<Solid>& parts) {
  if (std::none_of(parts.begin(), parts.end(), [](const Solid& s) { return s.data() && s.data()->exact; })) {
    return nullptr;
  }
  auto joined = std::make_shared<ExactMesh>();
  for (const Solid& part : parts) {
    if (!part.isEmpty()) joined->mesh.join(toExact(part));
  }
  return joined;
}

std::optional<Solid> exactBoolean(const Solid& a, const Solid& b, BooleanOp op) {
  Mesh ma = checkedOperand(a), mb = checkedOperand(b);
  auto result = std::make_shared<ExactMesh>();
  ColourVisitor visitor;
  visitor.track(ma);
  visitor.track(mb);
  visitor.track(result->mesh);
  // Touching parts alone corefine well enough; two such operands laid on each other (an object united with
  // its copy) crash inside the coplanar overlay, so then the touching faces are checked and refused.
  const bool check = a.data()->touching_parts && b.data()->touching_parts;
  const auto np = PMP::parameters::visitor(visitor).throw_on_self_intersection(check);
  bool ok = false;
  try {
    switch (op) {
      case BooleanOp::Union:
        ok = PMP::corefine_and_compute_union(ma, mb, result->mesh, np);
        break;
      case BooleanOp::Difference:
        ok = PMP::corefine_and_compute_difference(ma, mb, result->mesh, np);
        break;
      case BooleanOp::Intersection:
        ok = PMP::corefine_and_compute_intersection(ma, mb, result->mesh, np);
        break;
    }
  } catch (const PMP::Corefinement::Self_intersection_exception&) {
    throw std::runtime_error("boolean operand intersects itself");
  }
  if (!ok) return std::nullopt;
  return fromExact(std::move(result), a.hasColors() || b.hasColors(),
                   a.data()->touching_parts || b.data()->touching_parts);
}

}  // namespace kernel
