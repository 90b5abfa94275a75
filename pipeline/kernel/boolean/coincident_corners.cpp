// Corners that rounding put on one point while an edge joins them: one corner in float32, so they are
// welded; the triangles this leaves of no area (two corners alike, or a triangle on its own mirror image)
// go. Kept only where every edge stays matched.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/union_find.h"
#include "kernel/internal.h"

namespace kernel::boolean {
namespace {

bool samePoint(Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

// Whether every directed edge is used once and its reverse once. A corner where two sheets now touch is
// allowed: the reply is not an operand.
bool closed(const std::vector<Triangle>& triangles) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) ++uses[{t[k], t[(k + 1) % 3]}];
  }
  return std::all_of(uses.begin(), uses.end(), [&](const auto& use) {
    const auto back = uses.find({use.first.second, use.first.first});
    return use.second == 1 && back != uses.end() && back->second == 1;
  });
}

}  // namespace

bool weldCoincidentCorners(Mesh& mesh) {
  std::vector<std::uint32_t> parent;
  for (const Triangle& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t[k], b = t[(k + 1) % 3];
      if (!samePoint(mesh.vertices[a], mesh.vertices[b])) continue;
      if (parent.empty()) {
        parent.resize(mesh.vertices.size());
        std::iota(parent.begin(), parent.end(), 0u);
      }
      const std::uint32_t ra = rootOf(parent, a), rb = rootOf(parent, b);
      if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
  }
  if (parent.empty()) return false;
  std::vector<Triangle> triangles;
  std::vector<std::uint32_t> face;
  std::vector<char> gone;
  // Triangles by their corners in order from the lowest, to find one on its own mirror image.
  std::map<Triangle, std::size_t> kept;
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    Triangle t = mesh.triangles[i];
    for (std::uint32_t& v : t) v = rootOf(parent, v);
    if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    const auto mirror = kept.find({t[0], t[2], t[1]});
    if (mirror != kept.end()) {
      gone[mirror->second] = 1;
      kept.erase(mirror);
      continue;
    }
    kept.emplace(t, triangles.size());
    triangles.push_back(t);
    face.push_back(mesh.face.empty() ? 0 : mesh.face[i]);
    gone.push_back(0);
  }
  std::vector<Triangle> live;
  std::vector<std::uint32_t> live_face;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    if (gone[i]) continue;
    live.push_back(triangles[i]);
    live_face.push_back(face[i]);
  }
  if (!closed(live)) return false;
  mesh.triangles = std::move(live);
  if (!mesh.face.empty()) mesh.face = std::move(live_face);
  dropUnusedVertices(mesh.vertices, mesh.triangles);
  return true;
}

}  // namespace kernel::boolean
