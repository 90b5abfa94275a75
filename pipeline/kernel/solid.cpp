#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "kernel/internal.h"

namespace kernel {
namespace {

const std::vector<Vec3> kNoVertices;
const std::vector<Triangle> kNoTriangles;

bool separated(const Box3& a, const Box3& b) {
  return a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y ||
         a.max.z < b.min.z || b.max.z < a.min.z;
}

// Two solids whose boxes do not touch: their union is both meshes side by side.
Solid concatenate(const Solid& a, const Solid& b) {
  SolidData out;
  out.vertices = a.vertices();
  out.vertices.insert(out.vertices.end(), b.vertices().begin(), b.vertices().end());
  out.triangles = a.triangles();
  const auto base = static_cast<std::uint32_t>(a.vertices().size());
  for (Triangle t : b.triangles()) out.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
  if (a.hasColors() || b.hasColors()) {
    out.face_colors = faceColorsOf(a);
    const auto more = faceColorsOf(b);
    out.face_colors.insert(out.face_colors.end(), more.begin(), more.end());
  }
  return makeSolid(std::move(out));
}

Solid required(std::optional<Solid> result) {
  if (!result) throw std::runtime_error("boolean operation has no manifold result");
  return std::move(*result);
}

}  // namespace

std::vector<Rgb> faceColorsOf(const Solid& s) {
  return s.hasColors() ? s.data()->face_colors : std::vector<Rgb>(s.numTri(), Rgb{});
}

bool Solid::isEmpty() const { return !data_ || data_->triangles.empty(); }
bool Solid::hasColors() const { return data_ && !data_->face_colors.empty(); }
std::size_t Solid::numTri() const { return data_ ? data_->triangles.size() : 0; }
const std::vector<Vec3>& Solid::vertices() const { return data_ ? data_->vertices : kNoVertices; }
const std::vector<Triangle>& Solid::triangles() const { return data_ ? data_->triangles : kNoTriangles; }

Solid Solid::fromMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles) {
  SolidData data;
  data.vertices = std::move(vertices);
  data.triangles = std::move(triangles);
  return makeSolid(std::move(data));
}

double Solid::volume() const {
  double six_v = 0;
  const auto& v = vertices();
  for (const Triangle& t : triangles()) {
    const Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
    six_v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return six_v / 6;
}

Box3 Solid::bounds() const {
  if (isEmpty()) return {};
  Box3 box{vertices().front(), vertices().front()};
  for (const Triangle& t : triangles()) {
    for (std::uint32_t i : t) {
      const Vec3 p = vertices()[i];
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
  }
  return box;
}

Solid Solid::transformed(const Affine& t) const {
  if (isEmpty()) return *this;
  SolidData out;
  out.vertices.reserve(data_->vertices.size());
  for (const Vec3& p : data_->vertices) out.vertices.push_back(t.apply(p));
  out.triangles = data_->triangles;
  if (t.determinant() < 0) {
    for (Triangle& tri : out.triangles) std::swap(tri[1], tri[2]);
  }
  out.face_colors = data_->face_colors;
  return makeSolid(std::move(out));
}

Solid Solid::withColor(Rgb colour) const {
  if (isEmpty()) return *this;
  SolidData out = *data_;
  out.face_colors.assign(out.triangles.size(), colour);
  return makeSolid(std::move(out));
}

Solid Solid::unite(const Solid& other) const {
  if (other.isEmpty()) return *this;
  if (isEmpty()) return other;
  if (separated(bounds(), other.bounds())) return concatenate(*this, other);
  if (auto joined = exactBoolean(*this, other, BooleanOp::Union)) return std::move(*joined);
  // Solids that touch along an edge have no manifold union: keep this one and what the other adds to it
  // side by side, each closed on its own.
  return concatenate(*this, other.difference(*this));
}

Solid Solid::difference(const Solid& other) const {
  if (isEmpty() || other.isEmpty() || separated(bounds(), other.bounds())) return *this;
  return required(exactBoolean(*this, other, BooleanOp::Difference));
}

Solid Solid::intersection(const Solid& other) const {
  if (isEmpty() || other.isEmpty() || separated(bounds(), other.bounds())) return Solid();
  return required(exactBoolean(*this, other, BooleanOp::Intersection));
}

Solid Solid::unionAll(std::vector<Solid> parts) {
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Solid& s) { return s.isEmpty(); }), parts.end());
  if (parts.empty()) return Solid();
  while (parts.size() > 1) {
    std::vector<Solid> next;
    next.reserve((parts.size() + 1) / 2);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].unite(parts[i + 1]));
    if (parts.size() % 2 == 1) next.push_back(parts.back());
    parts = std::move(next);
  }
  return parts.front();
}

MeshGL Solid::mesh() const {
  MeshGL out;
  if (isEmpty()) return out;
  const auto& v = data_->vertices;
  if (!hasColors()) {
    out.vertProperties.reserve(v.size() * 3);
    for (const Vec3& p : v) {
      out.vertProperties.insert(out.vertProperties.end(),
                                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    for (const Triangle& t : data_->triangles) out.triVerts.insert(out.triVerts.end(), t.begin(), t.end());
    return out;
  }
  out.numProp = 6;
  std::map<std::tuple<std::uint32_t, float, float, float>, std::uint32_t> written;
  for (std::size_t f = 0; f < data_->triangles.size(); ++f) {
    const Rgb c = data_->face_colors[f];
    for (std::uint32_t i : data_->triangles[f]) {
      const auto [it, is_new] = written.try_emplace({i, c.r, c.g, c.b}, static_cast<std::uint32_t>(written.size()));
      if (is_new) {
        const Vec3 p = v[i];
        out.vertProperties.insert(out.vertProperties.end(), {static_cast<float>(p.x), static_cast<float>(p.y),
                                                             static_cast<float>(p.z), c.r, c.g, c.b});
      }
      out.triVerts.push_back(it->second);
    }
  }
  return out;
}

}  // namespace kernel
