#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/short_sort.h"
#include "kernel/boolean/vec3.h"
#include "kernel/internal.h"
#include "kernel/parallel.h"
#include "kernel/portable_math.h"

namespace kernel {
namespace {

const std::vector<Vec3> kNoVertices;
const std::vector<Triangle> kNoTriangles;
const std::vector<Rgb> kNoColours;

bool sameMesh(const Solid& a, const Solid& b) {
  const auto same = [](Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  return std::equal(a.vertices().begin(), a.vertices().end(), b.vertices().begin(), b.vertices().end(), same) &&
         a.triangles() == b.triangles();
}

bool separated(const Box3& a, const Box3& b) { return !boolean::meets(a, b); }

double signedVolume(const std::vector<Vec3>& v, const std::vector<Triangle>& triangles) {
  if (triangles.empty()) return 0;
  double six_v = 0;
  // About a corner of the solid, so that far from the origin its digits do not cancel out.
  const Vec3 o = v.front();
  const auto from = [&](std::uint32_t i) { return Vec3{v[i].x - o.x, v[i].y - o.y, v[i].z - o.z}; };
  for (const Triangle& t : triangles) {
    const Vec3 a = from(t[0]), b = from(t[1]), c = from(t[2]);
    six_v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return six_v / 6;
}

// Whether every edge, by vertex index, is run by exactly one triangle each way. Each vertex has as many
// edges leaving it as coming in (one of each per corner there): that holds where the ends of those leaving
// it, sorted, are those the incoming ones start at and none comes twice.
bool runsEachEdgeOnceEachWay(std::size_t vertex_count, const std::vector<Triangle>& triangles) {
  std::vector<std::uint32_t> start(vertex_count + 1, 0);
  for (const Triangle& t : triangles) {
    for (std::uint32_t v : t) ++start[v + 1];
  }
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> leaving_to(start.back()), coming_from(start.back());
  std::vector<std::uint32_t> next_out(start.begin(), start.end() - 1), next_in = next_out;
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t[k], b = t[(k + 1) % 3];
      leaving_to[next_out[a]++] = b;
      coming_from[next_in[b]++] = a;
    }
  }
  std::atomic<bool> each_once{true};
  forEachRange(vertex_count, 1 << 14, [&](std::size_t from, std::size_t to) {
    for (std::size_t v = from; v < to && each_once.load(std::memory_order_relaxed); ++v) {
      const auto out = leaving_to.begin() + start[v], out_end = leaving_to.begin() + start[v + 1];
      const auto in = coming_from.begin() + start[v], in_end = coming_from.begin() + start[v + 1];
      boolean::sortShort(out, out_end);
      boolean::sortShort(in, in_end);
      if (std::adjacent_find(out, out_end) != out_end || !std::equal(out, out_end, in, in_end)) each_once = false;
    }
  });
  return each_once;
}

// The mesh with its corners rounded to float32, as a reply carries them, and `face` giving each triangle's
// triangle in the solid. Where the rounding flattened thin triangles, those are removed as a boolean removes
// its own, on the rounded corners; what that leaves float32 cannot carry and goes (below): no triangle of the
// reply is of no area where the removal can help it.
boolean::Mesh roundedToFloat(const SolidData& data) {
  boolean::Mesh m;
  m.vertices.reserve(data.vertices.size());
  for (const Vec3& p : data.vertices) {
    m.vertices.push_back(boolean::roundedToFloat(p));
  }
  m.triangles = data.triangles;
  m.face.resize(m.triangles.size());
  std::iota(m.face.begin(), m.face.end(), 0u);
  // The tolerance follows the solid's size in doubles: a solid float32 rounds onto a single point has none.
  const double tolerance = 1e-9 * boolean::diagonal(data.vertices);
  if (!boolean::removeDegenerates(m, tolerance)) return m;
  // What is left float32 cannot carry, and may go: corners it puts on one point are one; triangles lower and
  // edges shorter than its step at the farthest coordinate are mended on that scale; parts whose sides lie
  // closer than two such steps (a volume of at most one step over their surface) go whole.
  boolean::weldCoincidentCorners(m);
  const double step = std::ldexp(boolean::largestCoordinate(data.vertices), -23);
  boolean::removeDegenerates(m, std::max(tolerance, step), false, 2 * step);
  return m;
}

// Each part was cleaned of triangles of no area against its own size; side by side they are judged against
// the whole's, as a boolean's result is against its operands', also on their corners rounded to float32.
void removeDegenerates(SolidData& data) {
  boolean::Mesh m{data.vertices, data.triangles, std::vector<std::uint32_t>(data.triangles.size())};
  std::iota(m.face.begin(), m.face.end(), 0u);
  boolean::removeDegenerates(m, 1e-9 * boolean::diagonal(data.vertices), true);
  // Each triangle left keeps the face and colour of the triangle whose place it took.
  std::vector<std::uint32_t> faces;
  std::vector<Rgb> colours;
  for (std::uint32_t from : m.face) {
    if (!data.faces.empty()) faces.push_back(data.faces[from]);
    if (!data.face_colors.empty()) colours.push_back(data.face_colors[from]);
  }
  data.vertices = std::move(m.vertices);
  data.triangles = std::move(m.triangles);
  data.faces = std::move(faces);
  data.face_colors = std::move(colours);
}

// Solids whose boxes do not touch one another: their union is all the meshes side by side.
Solid concatenate(const std::vector<Solid>& parts) {
  SolidData out;
  const bool coloured = std::any_of(parts.begin(), parts.end(), [](const Solid& s) { return s.hasColors(); });
  bool faces = true;
  std::uint32_t face_base = 0;
  for (const Solid& part : parts) {
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), part.vertices().begin(), part.vertices().end());
    for (Triangle t : part.triangles()) out.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    if (coloured) {
      const auto colours = faceColorsOf(part);
      out.face_colors.insert(out.face_colors.end(), colours.begin(), colours.end());
    }
    faces = faces && part.data() && part.data()->faces.size() == part.numTri();
    if (faces) {
      for (std::uint32_t f : part.data()->faces) out.faces.push_back(face_base + f);
      face_base = *std::max_element(out.faces.begin(), out.faces.end()) + 1;
    }
  }
  if (!faces) out.faces.clear();
  removeDegenerates(out);
  return makeSolid(std::move(out));
}

using Operation = Solid (Solid::*)(const Solid&) const;

// Folds the parts by op as a tree of neighbouring pairs, so that every boolean joins two parts of about the same
// size; a part holding more than half of the triangles left is set aside and joined once the others are, so
// that a large body meets its many small features once. The pairs of one level run side by side.
Solid foldBySize(std::vector<Solid> parts, Operation op) {
  std::vector<Solid> aside;
  while (parts.size() > 1) {
    if (parts.size() > 2) {
      std::size_t total = 0, largest = 0;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        total += parts[i].numTri();
        if (parts[i].numTri() > parts[largest].numTri()) largest = i;
      }
      if (2 * parts[largest].numTri() > total) {
        aside.push_back(std::move(parts[largest]));
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(largest));
        continue;
      }
    }
    std::vector<Solid> next((parts.size() + 1) / 2);
    forEachIndex(parts.size() / 2, [&](std::size_t i) { next[i] = (parts[2 * i].*op)(parts[2 * i + 1]); });
    if (parts.size() % 2 == 1) next.back() = parts.back();
    parts = std::move(next);
  }
  Solid folded = parts.front();
  for (auto large = aside.rbegin(); large != aside.rend(); ++large) folded = ((*large).*op)(folded);
  return folded;
}

// A digest of the mesh that equal meshes share (a zero's sign aside, as sameMesh compares).
std::uint64_t meshDigest(const Solid& s) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  const auto bitsOf = [](double d) {
    d += 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  };
  mix(s.vertices().size());
  for (const Vec3& p : s.vertices()) {
    mix(bitsOf(p.x));
    mix(bitsOf(p.y));
    mix(bitsOf(p.z));
  }
  for (const Triangle& t : s.triangles()) {
    for (std::uint32_t corner : t) mix(corner);
  }
  return h;
}

// Leaves the first of each set of parts with the same mesh: a copy left in place adds or takes away nothing.
// Only parts of the same digest are compared, so many different parts cost one pass over them.
void dropCopies(std::vector<Solid>& parts) {
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) keyed[i] = {meshDigest(parts[i]), i};
  std::sort(keyed.begin(), keyed.end());
  std::vector<bool> copy(parts.size(), false);
  for (std::size_t begin = 0, end; begin < keyed.size(); begin = end) {
    for (end = begin + 1; end < keyed.size() && keyed[end].first == keyed[begin].first; ++end) {
    }
    for (std::size_t a = begin; a < end; ++a) {
      if (copy[keyed[a].second]) continue;
      for (std::size_t b = a + 1; b < end; ++b) {
        if (!copy[keyed[b].second] && sameMesh(parts[keyed[a].second], parts[keyed[b].second])) copy[keyed[b].second] = true;
      }
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!copy[i]) parts[kept++] = std::move(parts[i]);
  }
  parts.resize(kept);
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
const std::vector<Rgb>& Solid::faceColors() const { return data_ ? data_->face_colors : kNoColours; }

Solid Solid::fromMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles) {
  SolidData data;
  data.vertices = std::move(vertices);
  data.triangles = std::move(triangles);
  return makeSolid(std::move(data));
}

double Solid::volume() const { return isEmpty() ? 0 : signedVolume(vertices(), triangles()); }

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
  out.faces = data_->faces;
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
  if (separated(bounds(), other.bounds())) return concatenate({*this, other});
  // An object and its copy left in place add nothing to each other.
  if (sameMesh(*this, other)) return *this;
  return meshBoolean(*this, other, boolean::Op::Union);
}

Solid Solid::difference(const Solid& other) const {
  if (isEmpty() || other.isEmpty() || separated(bounds(), other.bounds())) return *this;
  return meshBoolean(*this, other, boolean::Op::Difference);
}

Solid Solid::intersection(const Solid& other) const {
  if (isEmpty() || other.isEmpty() || separated(bounds(), other.bounds())) return Solid();
  return meshBoolean(*this, other, boolean::Op::Intersection);
}

Solid Solid::unionAll(std::vector<Solid> parts) {
  parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Solid& s) { return s.isEmpty(); }), parts.end());
  if (parts.empty()) return Solid();
  // An object and its copy, a document that includes itself.
  dropCopies(parts);
  // Parts linked by chains of touching boxes form a group; the groups lie apart and need no boolean between
  // them (a hole pattern, an array of pins).
  std::vector<Box3> boxes;
  for (const Solid& part : parts) boxes.push_back(part.bounds());
  std::vector<std::size_t> leader(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) leader[i] = i;
  const auto find = [&](std::size_t i) {
    while (leader[i] != i) i = leader[i] = leader[leader[i]];
    return i;
  };
  // Sweep along the axis the boxes spread furthest on: each box meets only those that start before it ends
  // there, not every other box.
  Box3 all = boxes.front();
  for (const Box3& b : boxes) all = boolean::merged(all, b);
  const Vec3 extent{all.max.x - all.min.x, all.max.y - all.min.y, all.max.z - all.min.z};
  double Vec3::*axis = extent.x >= extent.y && extent.x >= extent.z ? &Vec3::x : extent.y >= extent.z ? &Vec3::y : &Vec3::z;
  std::vector<std::size_t> order(parts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].min.*axis < boxes[b].min.*axis; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Box3& a = boxes[order[k]];
    for (std::size_t m = k + 1; m < order.size() && boxes[order[m]].min.*axis <= a.max.*axis; ++m) {
      if (separated(a, boxes[order[m]])) continue;
      // The group's first part leads it, so groups keep the order of their first parts.
      const std::size_t x = find(order[k]), y = find(order[m]);
      leader[std::max(x, y)] = std::min(x, y);
    }
  }
  std::map<std::size_t, std::vector<Solid>> groups;
  for (std::size_t i = 0; i < parts.size(); ++i) groups[find(i)].push_back(std::move(parts[i]));
  std::vector<std::vector<Solid>*> members;
  for (auto& [first, group] : groups) members.push_back(&group);
  // Groups apart from one another are independent.
  std::vector<Solid> united(members.size());
  forEachIndex(members.size(), [&](std::size_t i) { united[i] = foldBySize(std::move(*members[i]), &Solid::unite); });
  return united.size() == 1 ? united.front() : concatenate(united);
}

Solid Solid::differenceAll(std::vector<Solid> cutters) const {
  if (isEmpty()) return *this;
  const Box3 box = bounds();
  const auto apart = [&](const Solid& c) { return c.isEmpty() || separated(box, c.bounds()); };
  cutters.erase(std::remove_if(cutters.begin(), cutters.end(), apart), cutters.end());
  return cutters.empty() ? *this : difference(unionAll(std::move(cutters)));
}

Solid Solid::intersectionAll(std::vector<Solid> parts) {
  if (parts.empty() || std::any_of(parts.begin(), parts.end(), [](const Solid& s) { return s.isEmpty(); })) {
    return Solid();
  }
  dropCopies(parts);
  // The common part lies in every box: where the boxes share no point there is none.
  Box3 common = parts.front().bounds();
  for (const Solid& part : parts) {
    const Box3 b = part.bounds();
    common = {{std::max(common.min.x, b.min.x), std::max(common.min.y, b.min.y), std::max(common.min.z, b.min.z)},
              {std::min(common.max.x, b.max.x), std::min(common.max.y, b.max.y), std::min(common.max.z, b.max.z)}};
    if (common.min.x > common.max.x || common.min.y > common.max.y || common.min.z > common.max.z) return Solid();
  }
  return foldBySize(parts, &Solid::intersection);
}

namespace {

using Edge = std::pair<std::uint32_t, std::uint32_t>;

Edge undirected(std::uint32_t a, std::uint32_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

// Each pass halves every edge longer than the limit; a triangle is split by the pattern of its halved edges,
// so neighbours always agree on their shared edge.
bool splitLongEdges(SolidData& d, double max_edge) {
  std::map<Edge, std::uint32_t> middle;
  for (const Triangle& t : d.triangles) {
    for (int k = 0; k < 3; ++k) {
      const Vec3 a = d.vertices[t[k]], b = d.vertices[t[(k + 1) % 3]];
      if (portable::hypot(b.x - a.x, b.y - a.y, b.z - a.z) <= max_edge) continue;
      const auto [it, added] = middle.try_emplace(undirected(t[k], t[(k + 1) % 3]), 0);
      if (!added) continue;
      it->second = static_cast<std::uint32_t>(d.vertices.size());
      d.vertices.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    }
  }
  if (middle.empty()) return false;
  std::vector<Triangle> triangles;
  std::vector<Rgb> colours;
  const auto emit = [&](std::size_t from, Triangle t) {
    triangles.push_back(t);
    if (!d.face_colors.empty()) colours.push_back(d.face_colors[from]);
  };
  for (std::size_t f = 0; f < d.triangles.size(); ++f) {
    Triangle t = d.triangles[f];
    std::array<std::int64_t, 3> m{};
    int split = 0;
    for (int k = 0; k < 3; ++k) {
      const auto it = middle.find(undirected(t[k], t[(k + 1) % 3]));
      m[k] = it == middle.end() ? -1 : static_cast<std::int64_t>(it->second);
      split += m[k] >= 0;
    }
    // Turn the corners so the pattern starts at edge 0: one split edge is edge 0, one whole edge is edge 2.
    for (int turn = 0; turn < 3; ++turn) {
      const bool canonical = split == 1 ? m[0] >= 0 : split == 2 ? m[2] < 0 : true;
      if (canonical) break;
      t = {t[1], t[2], t[0]};
      m = {m[1], m[2], m[0]};
    }
    const auto mid = [&](int k) { return static_cast<std::uint32_t>(m[k]); };
    if (split == 0) {
      emit(f, t);
    } else if (split == 1) {
      emit(f, {t[0], mid(0), t[2]});
      emit(f, {mid(0), t[1], t[2]});
    } else if (split == 2) {
      emit(f, {t[0], mid(0), mid(1)});
      emit(f, {mid(0), t[1], mid(1)});
      emit(f, {t[0], mid(1), t[2]});
    } else {
      emit(f, {t[0], mid(0), mid(2)});
      emit(f, {mid(0), t[1], mid(1)});
      emit(f, {mid(2), mid(1), t[2]});
      emit(f, {mid(0), mid(1), mid(2)});
    }
  }
  d.triangles = std::move(triangles);
  d.face_colors = std::move(colours);
  return true;
}

}  // namespace

Solid Solid::refined(double max_edge) const {
  if (isEmpty() || !(max_edge > 0)) return *this;
  SolidData out = *data_;
  out.faces.clear();  // split triangles no longer match the face numbers
  while (splitLongEdges(out, max_edge)) {
  }
  return makeSolid(std::move(out));
}

Profile Solid::slice(double z) const {
  if (isEmpty()) return {};
  const auto& v = vertices();
  const auto above = [&](std::uint32_t i) { return v[i].z > z; };
  // The crossing on an edge is computed from its lower-numbered end, so both triangles agree on it.
  std::map<Edge, Vec2> crossing;
  const auto cut = [&](std::uint32_t a, std::uint32_t b) {
    const Edge e = undirected(a, b);
    const Vec3 p = v[e.first], q = v[e.second];
    const double f = (z - p.z) / (q.z - p.z);
    crossing.try_emplace(e, Vec2{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)});
    return e;
  };
  // Each cut triangle gives one segment, run so that the solid lies on its left seen from above.
  std::map<Edge, Edge> next;
  for (const Triangle& t : triangles()) {
    Edge from{}, to{};
    int found = 0;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t[k], b = t[(k + 1) % 3];
      if (above(a) == above(b)) continue;
      ++found;
      (above(a) ? from : to) = cut(a, b);
    }
    if (found == 2) next[from] = to;
  }
  std::vector<Ring> rings;
  while (!next.empty()) {
    Ring ring;
    Edge e = next.begin()->first;
    for (auto it = next.find(e); it != next.end(); it = next.find(e)) {
      ring.push_back(crossing.at(e));
      e = it->second;
      next.erase(it);
    }
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  std::vector<WeightedRing> all;
  for (const Ring& ring : rings) all.push_back({&ring, 1});
  return windingRegion(all, Fill::Positive);
}

Solid Solid::fromImportedMesh(std::vector<Vec3> vertices, std::vector<Triangle> triangles, MeshStatus& status) {
  for (const Vec3& p : vertices) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      status = MeshStatus::NonFiniteVertex;
      return Solid();
    }
  }
  std::vector<Triangle> kept;
  kept.reserve(triangles.size());
  for (const Triangle& t : triangles) {
    if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size()) {
      status = MeshStatus::VertexOutOfBounds;
      return Solid();
    }
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) kept.push_back(t);
  }
  // Closed and manifold: every edge is run once each way.
  if (!runsEachEdgeOnceEachWay(vertices.size(), kept)) {
    status = MeshStatus::NotManifold;
    return Solid();
  }
  status = MeshStatus::NoError;
  dropUnusedVertices(vertices, kept);
  // A mesh wound inside out is turned round.
  if (signedVolume(vertices, kept) < 0) {
    for (Triangle& t : kept) std::swap(t[1], t[2]);
  }
  return fromMesh(std::move(vertices), std::move(kept));
}

void dropUnusedVertices(std::vector<Vec3>& vertices, std::vector<Triangle>& triangles) {
  std::vector<std::int64_t> renumber(vertices.size(), -1);
  std::vector<Vec3> used;
  for (Triangle& t : triangles) {
    for (std::uint32_t& i : t) {
      if (renumber[i] < 0) {
        renumber[i] = static_cast<std::int64_t>(used.size());
        used.push_back(vertices[i]);
      }
      i = static_cast<std::uint32_t>(renumber[i]);
    }
  }
  vertices = std::move(used);
}

MeshGL Solid::mesh() const {
  MeshGL out;
  if (isEmpty()) return out;
  const boolean::Mesh rounded = roundedToFloat(*data_);
  const auto& v = rounded.vertices;
  if (!hasColors()) {
    out.vertProperties.reserve(v.size() * 3);
    for (const Vec3& p : v) {
      out.vertProperties.insert(out.vertProperties.end(),
                                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    for (const Triangle& t : rounded.triangles) out.triVerts.insert(out.triVerts.end(), t.begin(), t.end());
    return out;
  }
  out.numProp = 6;
  std::map<std::tuple<std::uint32_t, float, float, float>, std::uint32_t> written;
  for (std::size_t f = 0; f < rounded.triangles.size(); ++f) {
    const Rgb c = data_->face_colors[rounded.face[f]];
    for (std::uint32_t i : rounded.triangles[f]) {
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
