// Removal of (nearly) zero-area triangles from a closed mesh: short edges are collapsed where no neighbour
// turns over, caps lose their longest edge to a flip or, where none mends them, have their face's triangles
// round them laid anew. Where that makes two sheets of the surface meet (the ends of a collapsed edge share
// more neighbours than its two opposite corners, a flip would double an edge), the corners there are split
// between the sheets. Whatever cannot be mended that way stays, so that the mesh never stops being a closed,
// oriented manifold. Asked to, it judges each triangle also on its corners rounded to float32, as a reply
// carries them.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "kernel/boolean/boolean.h"
#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/crossing.h"
#include "kernel/boolean/short_sort.h"
#include "kernel/boolean/vec3.h"
#include "kernel/internal.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

// Whether the triangle is lower than epsilon over its longest side (without roots: this looks at every
// triangle of every result).
bool lowIn(const std::vector<Vec3>& v, const Triangle& t, double epsilon) {
  const Vec3 a = v[t[0]], b = v[t[1]], c = v[t[2]];
  const Vec3 n = cross(b - a, c - a);
  const double longest = std::max({dot(b - a, b - a), dot(c - b, c - b), dot(a - c, a - c)});
  return !(dot(n, n) >= epsilon * epsilon * longest) || longest == 0;
}

// Large meshes are looked over in ranges of this many triangles or corners side by side.
constexpr std::size_t kPerJob = 1 << 14;

// The corners rounded to float32 and read back.
std::vector<Vec3> roundedCorners(const std::vector<Vec3>& vertices) {
  std::vector<Vec3> out(vertices.size());
  forEachRange(vertices.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) out[i] = roundedToFloat(vertices[i]);
  });
  return out;
}

// Whether `low` holds for a triangle of the mesh.
template <typename Low>
bool anyTriangle(const Mesh& mesh, const Low& low) {
  std::atomic<bool> found{false};
  forEachRange(mesh.triangles.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    if (found.load(std::memory_order_relaxed)) return;
    if (std::any_of(mesh.triangles.begin() + from, mesh.triangles.begin() + to, low)) found = true;
  });
  return found;
}

// The triangles lower than epsilon, also on the corners `rounded` where there are any, in order.
std::vector<std::uint32_t> lowTriangles(const Mesh& mesh, double epsilon, const std::vector<Vec3>& rounded) {
  // Each range's triangles, put together in the order of the ranges.
  std::vector<std::vector<std::uint32_t>> found((mesh.triangles.size() + kPerJob - 1) / kPerJob);
  forEachRange(mesh.triangles.size(), kPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const Triangle& t = mesh.triangles[i];
      if (lowIn(mesh.vertices, t, epsilon) || (!rounded.empty() && lowIn(rounded, t, epsilon))) {
        found[from / kPerJob].push_back(static_cast<std::uint32_t>(i));
      }
    }
  });
  std::vector<std::uint32_t> low;
  for (const std::vector<std::uint32_t>& range : found) low.insert(low.end(), range.begin(), range.end());
  return low;
}

// Passes over the mesh until one changes nothing; each mends what the previous one made possible (a flip
// freeing a collapse). Every step removes a vertex or a triangle, raises a pair's lower height or shortens
// an edge between slivers, so the bound is only a guard.
constexpr int kPasses = 64;

// Triangles whose sides are all shorter than this many epsilon are points at the model's scale.
constexpr double kSmall = 8;

// The triangulation of the loop `ring` (corners in order round it) whose lowest `quality` is highest, over
// the chords `chord` allows; none where every one holds a triangle of negative quality. Dynamic programming
// over the chords, as the loops mended here have a few corners only.
template <typename Quality, typename Chord>
std::vector<Triangle> highestTriangulation(const std::vector<std::uint32_t>& ring, Quality quality, Chord chord) {
  const std::size_t n = ring.size();
  std::vector<double> best(n * n, -1);
  std::vector<std::size_t> apex(n * n, 0);
  for (std::size_t i = 0; i + 1 < n; ++i) best[i * n + i + 1] = std::numeric_limits<double>::infinity();
  for (std::size_t span = 2; span < n; ++span) {
    for (std::size_t i = 0; i + span < n; ++i) {
      const std::size_t j = i + span;
      // (0, n - 1) is a side of the loop.
      if ((i != 0 || j != n - 1) && !chord(ring[i], ring[j])) continue;
      for (std::size_t k = i + 1; k < j; ++k) {
        const double q = std::min({best[i * n + k], best[k * n + j], quality(Triangle{ring[i], ring[k], ring[j]})});
        if (q > best[i * n + j]) {
          best[i * n + j] = q;
          apex[i * n + j] = k;
        }
      }
    }
  }
  if (!(best[n - 1] >= 0)) return {};
  std::vector<Triangle> out;
  std::vector<std::pair<std::size_t, std::size_t>> open{{0, n - 1}};
  while (!open.empty()) {
    const auto [i, j] = open.back();
    open.pop_back();
    if (j - i < 2) continue;
    const std::size_t k = apex[i * n + j];
    out.push_back({ring[i], ring[k], ring[j]});
    open.push_back({i, k});
    open.push_back({k, j});
  }
  return out;
}

class Repair {
 public:
  Repair(Mesh& mesh, double epsilon, std::vector<Vec3> rounded)
      : m_(mesh), epsilon_(epsilon), rounded_(std::move(rounded)) {
    alive_.assign(m_.triangles.size(), 1);
    visitLater_.assign(m_.triangles.size(), 0);
    visitNext_.assign(m_.triangles.size(), 0);
    inPart_.assign(m_.triangles.size(), 0);
    // The triangles at each vertex in order, listed where a step first looks at the vertex.
    start_.assign(m_.vertices.size() + 1, 0);
    at_.resize(3 * m_.triangles.size());
    for (const Triangle& t : m_.triangles) {
      for (std::uint32_t v : t) ++start_[v + 1];
    }
    for (std::size_t v = 0; v + 1 < start_.size(); ++v) start_[v + 1] += start_[v];
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::uint32_t t = 0; t < m_.triangles.size(); ++t) {
      for (std::uint32_t v : m_.triangles[t]) at_[fill[v]++] = t;
    }
    around_.resize(m_.vertices.size());
    listed_.assign(m_.vertices.size(), 0);
  }

  // Mends the triangles `low` (all those lower than epsilon, in order) as passes over the whole mesh in the
  // order of the triangles would: a pass looks at the triangles low when the one before ended and at those a
  // step changes ahead of it, the next pass at those it found low and at those changed behind it; no other
  // triangle can be low. Returns whether a triangle lower than epsilon is left.
  bool run(std::vector<std::uint32_t> low) {
    const std::size_t given = m_.triangles.size();
    bool mended = false;
    for (int pass = 0; pass < kPasses && !low.empty(); ++pass) {
      bool changed = false;
      for (std::uint32_t t : low) visitLater_[t] = 1;
      std::size_t i = 0;
      while (i < low.size() || !later_.empty()) {
        std::uint32_t t;
        if (later_.empty() || (i < low.size() && low[i] < later_.top())) {
          t = low[i++];
        } else {
          t = later_.top();
          later_.pop();
        }
        visitLater_[t] = 0;
        visiting_ = t;
        if (!alive_[t] || !this->low(t)) continue;
        if (mend(t)) changed = true;
        visitNextPass(t);
      }
      low.swap(next_);
      next_.clear();
      std::sort(low.begin(), low.end());
      for (std::uint32_t t : low) visitNext_[t] = 0;
      if (!changed) break;
      mended = true;
    }
    const bool left = std::any_of(low.begin(), low.end(), [&](std::uint32_t t) { return alive_[t] && this->low(t); });
    if (!mended) {
      // Triangles a split added and its undoing left gone.
      m_.triangles.resize(given);
      m_.face.resize(given);
      return left;
    }
    std::vector<Triangle> triangles;
    std::vector<std::uint32_t> face;
    for (std::uint32_t t = 0; t < m_.triangles.size(); ++t) {
      if (!alive_[t]) continue;
      triangles.push_back(m_.triangles[t]);
      face.push_back(m_.face[t]);
    }
    m_.triangles = std::move(triangles);
    m_.face = std::move(face);
    dropUnusedVertices(m_.vertices, m_.triangles);
    return left;
  }

 private:
  // The corners as judged: in doubles, and, when asked, as rounded to float32, unless the triangle being
  // mended has no area in doubles: that mend is not refused for what float32 cannot hold apart anyway.
  bool judgesRounded() const { return !rounded_.empty() && !flat_in_doubles_; }
  std::vector<const std::vector<Vec3>*> views() const {
    if (!judgesRounded()) return {&m_.vertices};
    return {&m_.vertices, &rounded_};
  }

  static Vec3 normalIn(const std::vector<Vec3>& v, const Triangle& t) {
    const Vec3 a = v[t[0]];
    return cross(v[t[1]] - a, v[t[2]] - a);
  }

  // The shorter of the edge's lengths over the views: an edge whose ends round onto one another is short
  // (not for a triangle of no area in doubles, whose corners float32 may all round onto one).
  double edgeLength(std::uint32_t t, int k) const {
    const Triangle& tri = m_.triangles[t];
    double shortest = doubleLength(t, k);
    if (judgesRounded()) shortest = std::min(shortest, length(rounded_[tri[(k + 1) % 3]] - rounded_[tri[k]]));
    return shortest;
  }

  double doubleLength(std::uint32_t t, int k) const {
    const Triangle& tri = m_.triangles[t];
    return length(m_.vertices[tri[(k + 1) % 3]] - m_.vertices[tri[k]]);
  }

  // The lower of the triangle's heights over the views.
  double heightOf(const Triangle& t) const {
    double lowest = heightIn(m_.vertices, t);
    if (judgesRounded()) lowest = std::min(lowest, heightIn(rounded_, t));
    return lowest;
  }
  double height(std::uint32_t t) const { return heightOf(m_.triangles[t]); }
  bool lowTriangle(const Triangle& tri) const {
    return lowIn(m_.vertices, tri, epsilon_) || (!rounded_.empty() && lowIn(rounded_, tri, epsilon_));
  }
  bool low(std::uint32_t t) const { return lowTriangle(m_.triangles[t]); }

  // Whether one of the triangles `made` crosses another live triangle: a step that moves the surface in doubles
  // by more than rounding explains must not push it through a sheet nearby. Others are looked up by their
  // boxes as they were at the start, and among the triangles changed since.
  bool crossesOthers(const std::vector<std::uint32_t>& made) {
    if (!tree_) {
      std::vector<Box3> boxes;
      boxes.reserve(m_.triangles.size());
      for (const Triangle& t : m_.triangles) boxes.push_back(boxAround(t));
      Box3 all = boxes.empty() ? Box3{} : boxes.front();
      for (const Box3& b : boxes) all = merged(all, b);
      tree_.emplace(boxes, all);
    }
    for (std::uint32_t x : made) {
      if (!alive_[x]) continue;
      const Box3 box = boxAround(m_.triangles[x]);
      bool crossed = false;
      const auto check = [&](std::uint32_t y) {
        if (crossed || !alive_[y] || y == x || !meets(box, boxAround(m_.triangles[y]))) return;
        crossed = trianglesCross(m_.vertices, m_.triangles[x], m_.triangles[y]);
      };
      tree_->query(box, check);
      for (std::uint32_t y : changed_) check(y);
      if (crossed) return true;
    }
    return false;
  }
  Box3 boxAround(const Triangle& t) const {
    return merged(boxOf(m_.vertices[t[0]], m_.vertices[t[1]]), boxOf(m_.vertices[t[2]], m_.vertices[t[2]]));
  }

  // The triangle running the edge from `from` to `to`, if any.
  std::int64_t running(std::uint32_t from, std::uint32_t to) {
    // Either end's triangles hold it: the shorter list is searched (a fan's centre has many).
    for (std::uint32_t t : around(around(to).size() < around(from).size() ? to : from)) {
      if (!alive_[t]) continue;
      const Triangle& tri = m_.triangles[t];
      for (int k = 0; k < 3; ++k) {
        if (tri[k] == from && tri[(k + 1) % 3] == to) return t;
      }
    }
    return -1;
  }

  // The live triangles at v (the list is pruned of stale entries on the way).
  const std::vector<std::uint32_t>& trianglesAt(std::uint32_t v) {
    std::vector<std::uint32_t>& list = around(v);
    sortShort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](std::uint32_t t) {
                                const Triangle& tri = m_.triangles[t];
                                return !alive_[t] || std::find(tri.begin(), tri.end(), v) == tri.end();
                              }),
               list.end());
    return list;
  }

  std::vector<std::uint32_t> neighbours(std::uint32_t v) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t t : trianglesAt(v)) {
      for (std::uint32_t w : m_.triangles[t]) {
        if (w != v) out.push_back(w);
      }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  bool mend(std::uint32_t t) {
    // A closed surface of its own with no volume (a triangle on its own mirror image, a flattened
    // tetrahedron) goes as a whole.
    if (dropFlatPart(t)) return true;
    flat_in_doubles_ = lowIn(m_.vertices, m_.triangles[t], epsilon_);
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int i, int j) { return edgeLength(t, i) < edgeLength(t, j); });
    for (int k : order) {
      if (edgeLength(t, k) >= epsilon_) break;
      // An edge short only once rounded to float32 is collapsed only where that moves nothing out of its
      // plane: the volume in doubles stays.
      if (collapse(t, k, doubleLength(t, k) >= epsilon_)) return true;
    }
    if (flip(t, order[2])) return true;
    // A cap whose flip would turn a triangle over: a side whose collapse leaves every other triangle
    // (nearly) in its plane takes it away, however long.
    for (int k : order) {
      if (edgeLength(t, k) >= epsilon_ && collapse(t, k, true)) return true;
    }
    // A cap among slivers that turn at either end of its shortest side: that side goes where they turn only
    // within their planes, being lower than it on both sides of the move.
    turning_ = edgeLength(t, order[0]);
    const bool gone = collapse(t, order[0], true);
    turning_ = 0;
    // A cap no single flip mends, as where a face's outline has a notch of no width beside a long side: the
    // face's triangles at t's corners are laid anew, or the triangle across its longest side has its own
    // longest side split where its far corner stands over it, so that the flip has a corner to turn to, or
    // a flip that leaves a cap along the crease beyond is followed by the crease's. Where none of that helps,
    // as at a corner of a crease that stands off the line of its neighbours along it by less than epsilon, a
    // corner of t goes, its triangles laid anew without it.
    const Triangle corners = m_.triangles[t];
    return gone || relayAround(t) || splitAndFlip(t, order[2]) || flipOnward(t, order[2]) ||
           std::any_of(corners.begin(), corners.end(), [&](std::uint32_t v) { return removeCorner(v); });
  }

  // Lays the triangles at v anew over the loop of their far sides, without v: the way whose lowest triangle is
  // highest, taken only where no triangle is low then, v lies closer to every new triangle's plane than a
  // collapse may take a triangle out of its own (reach()), each faces as the triangles at v do together and as
  // those whose far sides it takes in each view, no new edge is one the mesh has elsewhere and no new triangle
  // crosses another.
  bool removeCorner(std::uint32_t v) {
    constexpr std::size_t kLargest = 12;
    const std::vector<std::uint32_t> star = trianglesAt(v);
    if (star.size() < 3 || star.size() > kLargest) return false;
    // Each triangle's far side, in its direction, and the loop they make.
    std::vector<DirectedEdge> sides;
    for (std::uint32_t x : star) {
      const Triangle& tri = m_.triangles[x];
      const int k = tri[0] == v ? 0 : tri[1] == v ? 1 : 2;
      sides.push_back({tri[(k + 1) % 3], tri[(k + 2) % 3]});
    }
    std::vector<std::uint32_t> ring;
    std::vector<std::size_t> owner;  // the triangle of star whose far side starts at each corner of ring
    std::size_t at = 0;
    for (std::size_t i = 0; i < star.size(); ++i) {
      ring.push_back(sides[at][0]);
      owner.push_back(at);
      const auto next =
          std::find_if(sides.begin(), sides.end(), [&](const DirectedEdge& e) { return e[0] == sides[at][1]; });
      if (next == sides.end()) return false;
      at = static_cast<std::size_t>(next - sides.begin());
    }
    if (at != 0) return false;
    std::vector<std::uint32_t> sorted = ring;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    // The triangles of star as they are.
    std::vector<Triangle> was;
    std::vector<std::uint32_t> faces;
    for (std::uint32_t x : star) {
      was.push_back(m_.triangles[x]);
      faces.push_back(m_.face[x]);
    }
    // The way the star faces as a whole in each view.
    std::vector<Vec3> reference;
    for (const std::vector<Vec3>* view : views()) {
      Vec3 sum{};
      for (const Triangle& tri : was) sum = sum + normalIn(*view, tri);
      reference.push_back(sum);
    }
    // The triangle of star whose far side runs from `from` to `to`, if any.
    const auto ownerOf = [&](std::uint32_t from, std::uint32_t to) -> std::optional<std::size_t> {
      const std::size_t i = static_cast<std::size_t>(std::find(ring.begin(), ring.end(), from) - ring.begin());
      if (i == ring.size() || ring[(i + 1) % ring.size()] != to) return std::nullopt;
      return owner[i];
    };
    const auto chord = [&](std::uint32_t a, std::uint32_t b) { return running(a, b) < 0 && running(b, a) < 0; };
    const auto quality = [&](const Triangle& tri) {
      if (lowTriangle(tri)) return -1.0;
      const Vec3 n = normalIn(m_.vertices, tri);
      if (!(std::abs(dot(m_.vertices[v] - m_.vertices[tri[0]], n)) < reach() * length(n))) return -1.0;
      const std::vector<const std::vector<Vec3>*> judged = views();
      for (std::size_t i = 0; i < judged.size(); ++i) {
        const std::vector<Vec3>& view = *judged[i];
        if (dot(normalIn(view, tri), reference[i]) <= 0) return -1.0;
        for (int k = 0; k < 3; ++k) {
          const std::optional<std::size_t> old = ownerOf(tri[k], tri[(k + 1) % 3]);
          if (old && heightIn(view, was[*old]) >= epsilon_ &&
              dot(normalIn(view, tri), normalIn(view, was[*old])) <= 0) {
            return -1.0;
          }
        }
      }
      return heightOf(tri);
    };
    const std::vector<Triangle> laid = highestTriangulation(ring, quality, chord);
    if (laid.empty()) return false;
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    for (std::size_t x = 0; x < star.size(); ++x) {
      save(star[x]);
      if (x >= laid.size()) {
        alive_[star[x]] = 0;
        continue;
      }
      m_.triangles[star[x]] = laid[x];
      // The face of a triangle whose far side it takes.
      for (int k = 0; k < 3; ++k) {
        const std::optional<std::size_t> old = ownerOf(laid[x][k], laid[x][(k + 1) % 3]);
        if (old) m_.face[star[x]] = faces[*old];
      }
      for (std::uint32_t w : laid[x]) around(w).push_back(star[x]);
    }
    if (crossesOthers(star)) {
      undo(vertices);
      return false;
    }
    around(v).clear();
    return true;
  }

  // Flips the edge from corner k of t (its longest) where one of the new pair is a cap along its own longest
  // side, and flips that side too: t's third corner lies on the crease beyond (as where float32 rounds a corner
  // a hair off a face onto the face), and the three triangles become a fan about it. Taken only where none of
  // them is low then and the first pair's other triangle faces as the one it replaces in every view.
  bool flipOnward(std::uint32_t t, int k) {
    const std::optional<Wing> wing = wingOf(t, k);
    if (!wing) return false;
    const auto [a, b, c, u, d] = *wing;
    if (c == d || running(c, d) >= 0 || lowTriangle(m_.triangles[u])) return false;
    const Triangle first{c, a, d}, second{d, b, c};
    const bool first_low = lowTriangle(first);
    if (first_low == lowTriangle(second)) return false;
    // The cap, its longest side (from corner `side`, not at c) and the triangle kept.
    const Triangle& cap = first_low ? first : second;
    const Triangle& kept = first_low ? second : first;
    const int side = first_low ? 1 : 0;
    if (length(m_.vertices[cap[(side + 1) % 3]] - m_.vertices[cap[side]]) < longestIn(m_.vertices, cap)) return false;
    for (const std::vector<Vec3>* view : views()) {
      if (dot(normalIn(*view, kept), normalIn(*view, m_.triangles[u])) <= 0) return false;
    }
    // As in flip: the surface in doubles moves by less than epsilon, and where it bends, it must not cross.
    const FlipMove move = flipMove(a, c, u);
    if (move.far) return false;
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    save(t);
    save(u);
    m_.triangles[t] = first;
    m_.triangles[u] = second;
    m_.face[t] = m_.face[u];
    around(c).push_back(u);
    around(d).push_back(t);
    std::vector<Saved> flipped = journal_;
    const std::uint32_t x = first_low ? t : u;
    if (flip(x, side)) {
      const auto good = [&](const Saved& s) { return !low(s.triangle); };
      if (!low(t) && !low(u) && std::all_of(journal_.begin(), journal_.end(), good) &&
          !((judgesRounded() || move.bends) && crossesOthers({t, u}))) {
        return true;
      }
      undo(vertices);
    }
    journal_ = std::move(flipped);
    undo(vertices);
    return false;
  }

  // Splits the longest side of the triangle across corner k's edge of t, not that edge, at the foot of the
  // corner facing it, both triangles of that side in two; then flips t's edge. Taken only where the flip
  // mends t, no new triangle is low and each faces as the one it halves in every view judged.
  bool splitAndFlip(std::uint32_t t, int k) {
    const std::optional<Wing> wing = wingOf(t, k);
    if (!wing) return false;
    const auto [a, b, c, u, d] = *wing;
    // u runs b, a, d: the side split is a to d (facing b) or d to b (facing a), whichever is the longer.
    const double ad = length(m_.vertices[d] - m_.vertices[a]), db = length(m_.vertices[b] - m_.vertices[d]);
    if (std::max(ad, db) <= length(m_.vertices[b] - m_.vertices[a])) return false;
    const std::uint32_t from = ad >= db ? a : d, to = ad >= db ? d : b, facing = ad >= db ? b : a;
    const std::int64_t across = running(to, from);
    if (across < 0 || static_cast<std::uint32_t>(across) == t) return false;
    const auto w = static_cast<std::uint32_t>(across);
    const Triangle& wt = m_.triangles[w];
    const std::uint32_t e = wt[0] != from && wt[0] != to ? wt[0] : wt[1] != from && wt[1] != to ? wt[1] : wt[2];
    const Vec3 p0 = m_.vertices[from], side = m_.vertices[to] - p0;
    const double s = dot(m_.vertices[facing] - p0, side) / dot(side, side);
    if (!(s * length(side) >= epsilon_ && (1 - s) * length(side) >= epsilon_)) return false;
    const auto p = static_cast<std::uint32_t>(m_.vertices.size());
    // u and w in two, each half keeping its triangle's direction: from, p, facing and p, to, facing; to, p, e
    // and p, from, e.
    const std::array<std::pair<std::uint32_t, Triangle>, 4> halves{{{u, {from, p, facing}},
                                                                    {u, {p, to, facing}},
                                                                    {w, {to, p, e}},
                                                                    {w, {p, from, e}}}};
    const Vec3 at = p0 + s * side;
    // The halves judged on their own corners (from, to, facing, e, p) in each view, against the triangle halved.
    for (const std::vector<Vec3>* view : views()) {
      const std::vector<Vec3>& v = *view;
      const std::vector<Vec3> corners{v[from], v[to], v[facing], v[e], view == &rounded_ ? roundedToFloat(at) : at};
      const std::array<Triangle, 4> local{{{0, 4, 2}, {4, 1, 2}, {1, 4, 3}, {4, 0, 3}}};
      for (std::size_t h = 0; h < halves.size(); ++h) {
        if (lowIn(corners, local[h], epsilon_) ||
            dot(normalIn(corners, local[h]), normalIn(v, m_.triangles[halves[h].first])) <= 0) {
          return false;
        }
      }
    }
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    m_.vertices.push_back(at);
    if (!rounded_.empty()) rounded_.push_back(roundedToFloat(at));
    around_.emplace_back();
    listed_.push_back(1);
    for (std::size_t h = 0; h < halves.size(); ++h) {
      const auto [half, tri] = halves[h];
      // The first half of each takes its triangle's place, the second is new.
      std::uint32_t x = half;
      if (h % 2 == 1) {
        x = static_cast<std::uint32_t>(m_.triangles.size());
        m_.triangles.push_back(tri);
        m_.face.push_back(m_.face[half]);
        alive_.push_back(0);
        visitLater_.push_back(0);
        visitNext_.push_back(0);
        inPart_.push_back(0);
      }
      save(x);
      m_.triangles[x] = tri;
      alive_[x] = 1;
      for (std::uint32_t v : tri) around(v).push_back(x);
    }
    std::vector<Saved> split = journal_;
    if (flip(t, k)) {
      if (!low(t)) return true;
      undo(vertices + 1);
    }
    journal_ = std::move(split);
    undo(vertices);
    // The new triangles stay, gone, on corners that are still there.
    for (std::size_t x = m_.triangles.size() - 2; x < m_.triangles.size(); ++x) m_.triangles[x] = m_.triangles[u];
    return false;
  }

  // Drops the part of the mesh joined to t across edges if it is a flat closed surface of its own (looked
  // for among a few triangles only: such parts are small).
  bool dropFlatPart(std::uint32_t t) {
    constexpr std::size_t kLargest = 64;
    std::vector<std::uint32_t>& part = part_;
    part.assign(1, t);
    inPart_[t] = 1;
    const auto found = [&]() {
      for (std::size_t i = 0; i < part.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          const std::optional<Wing> wing = wingOf(part[i], k);
          if (!wing) return false;
          if (inPart_[wing->u]) continue;
          if (part.size() == kLargest) return false;
          part.push_back(wing->u);
          inPart_[wing->u] = 1;
        }
      }
      return true;
    }();
    for (std::uint32_t x : part) inPart_[x] = 0;
    if (!found) return false;
    // Flat: its volume (about one of its corners) under epsilon times the square of its longest edge,
    // which rounding cannot reach as it can a bound by its area; and, lest a long thin solid go, under
    // epsilon times its area too, unless that volume is more than any closed surface of that area holds
    // (then it is rounding's).
    const Vec3 o = m_.vertices[m_.triangles[t][0]];
    double six_volume = 0, longest = 0, twice_area = 0;
    for (std::uint32_t x : part) {
      const Triangle& tri = m_.triangles[x];
      const Vec3 a = m_.vertices[tri[0]] - o, b = m_.vertices[tri[1]] - o, c = m_.vertices[tri[2]] - o;
      six_volume += dot(a, cross(b, c));
      longest = std::max({longest, dot(b - a, b - a), dot(c - b, c - b), dot(a - c, a - c)});
      twice_area += length(cross(b - a, c - a));
    }
    const double six = std::abs(six_volume);
    if (six > 6 * epsilon_ * longest) return false;
    if (six > 3 * epsilon_ * twice_area && six <= twice_area * std::sqrt(twice_area) / 4) return false;
    for (std::uint32_t x : part) alive_[x] = 0;
    return true;
  }

  // How far moving `from` onto `to` takes the triangles at `from` (other than those of the edge) out of
  // their planes; negative when one of them would turn over in any view (but a sliver, a small triangle left
  // a sliver, one cancelling its mirror image, or one lower than turning_ before and after), or, for a move of
  // more than epsilon there, when a sliver would grow into a triangle whose direction nothing vouches for.
  double moveCost(std::uint32_t from, std::uint32_t to, std::uint32_t t, std::uint32_t u) {
    double cost = 0;
    for (const std::vector<Vec3>* view : views()) {
      const std::vector<Vec3>& v = *view;
      const bool far = length(v[to] - v[from]) >= epsilon_;
      for (std::uint32_t x : trianglesAt(from)) {
        if (x == t || x == u) continue;
        Triangle moved = m_.triangles[x];
        for (std::uint32_t& w : moved) {
          if (w == from) w = to;
        }
        // A sliver's direction is noise: it may turn.
        if (heightIn(v, m_.triangles[x]) < epsilon_) {
          if (far && heightIn(v, moved) >= epsilon_) return -1;
          continue;
        }
        // A triangle within a few epsilon of a point takes the surface no farther than its size: it costs
        // nothing, and may turn where it is left a sliver. One turned onto the mirror image of a triangle at
        // `to` cancels it: the pair goes.
        const bool small = longestIn(v, m_.triangles[x]) < kSmall * epsilon_;
        const Vec3 before = normalIn(v, m_.triangles[x]), after = normalIn(v, moved);
        const bool low = heightIn(v, m_.triangles[x]) < turning_ && heightIn(v, moved) < turning_;
        if (dot(before, after) <= 0 && !(small && heightIn(v, moved) < epsilon_) && mirrorAt(to, moved) < 0 && !low) {
          return -1;
        }
        if (view == &m_.vertices && !small) {
          cost = std::max(cost, std::abs(dot(v[to] - v[from], before)) / length(before));
        }
      }
    }
    return cost;
  }

  // A live triangle at w on the corners of `tri` run the other way, if any.
  std::int64_t mirrorAt(std::uint32_t w, const Triangle& tri) {
    for (std::uint32_t x : trianglesAt(w)) {
      const Triangle& other = m_.triangles[x];
      for (int k = 0; k < 3; ++k) {
        if (other[k] == tri[0] && other[(k + 1) % 3] == tri[2] && other[(k + 2) % 3] == tri[1]) return x;
      }
    }
    return -1;
  }

  // The triangles at w given as they are to be, grouped into fans whose rims are simple loops: one for a
  // vertex where the surface is a disc, more where sheets of it meet. None where a fan would have fewer than
  // three triangles (two triangles back to back).
  static std::optional<std::vector<std::vector<std::uint32_t>>> fansAt(
      std::uint32_t w, const std::vector<std::pair<std::uint32_t, Triangle>>& triangles) {
    struct Rim {
      std::uint32_t from, to, triangle;
    };
    std::vector<Rim> rims;
    for (const auto& [x, tri] : triangles) {
      const int k = tri[0] == w ? 0 : tri[1] == w ? 1 : 2;
      rims.push_back({tri[(k + 1) % 3], tri[(k + 2) % 3], x});
    }
    std::vector<char> used(rims.size(), 0);
    std::vector<std::vector<std::uint32_t>> fans;
    std::vector<std::size_t> path;  // rims followed from the loop's start, each from where the one before ends
    for (std::size_t start = 0; start < rims.size(); ++start) {
      if (used[start]) continue;
      used[start] = 1;
      path.assign(1, start);
      while (!path.empty()) {
        const std::uint32_t at = rims[path.back()].to;
        // Back at a corner the path passed: the rims since then close a loop.
        const auto again = std::find_if(path.begin(), path.end(), [&](std::size_t r) { return rims[r].from == at; });
        if (again != path.end()) {
          if (path.end() - again < 3) return std::nullopt;
          std::vector<std::uint32_t> fan;
          for (auto r = again; r != path.end(); ++r) fan.push_back(rims[*r].triangle);
          fans.push_back(std::move(fan));
          path.erase(again, path.end());
          continue;
        }
        std::size_t next = 0;
        while (next < rims.size() && (used[next] || rims[next].from != at)) ++next;
        if (next == rims.size()) return std::nullopt;
        used[next] = 1;
        path.push_back(next);
      }
    }
    return fans;
  }

  // Splits each of the vertices where sheets of the surface meet: each fan at it but the first gets a copy
  // of the vertex of its own. False where one cannot be split.
  bool separateSheets(const std::vector<std::uint32_t>& at) {
    for (std::uint32_t w : at) {
      std::vector<std::pair<std::uint32_t, Triangle>> fan;
      for (std::uint32_t x : trianglesAt(w)) fan.emplace_back(x, m_.triangles[x]);
      const std::optional<std::vector<std::vector<std::uint32_t>>> fans = fansAt(w, fan);
      if (!fans) return false;
      for (std::size_t f = 1; f < fans->size(); ++f) {
        const auto copy = static_cast<std::uint32_t>(m_.vertices.size());
        m_.vertices.push_back(m_.vertices[w]);
        if (!rounded_.empty()) rounded_.push_back(rounded_[w]);
        around_.emplace_back();
        listed_.push_back(1);
        for (std::uint32_t x : (*fans)[f]) {
          save(x);
          for (std::uint32_t& v : m_.triangles[x]) {
            if (v == w) v = copy;
          }
          around_[copy].push_back(x);
        }
      }
    }
    return true;
  }

  // A step saves each triangle before it changes it; undone, the triangles are as they were and the
  // vertices it added are gone.
  void save(std::uint32_t x) {
    journal_.push_back({x, m_.triangles[x], m_.face[x], alive_[x]});
    if (tree_) changed_.push_back(x);
    // A triangle ahead of the pass is looked at later in it, one behind it in the next pass.
    if (x > visiting_) {
      if (!visitLater_[x]) later_.push(x);
      visitLater_[x] = 1;
    } else {
      visitNextPass(x);
    }
  }
  void visitNextPass(std::uint32_t x) {
    if (!visitNext_[x]) next_.push_back(x);
    visitNext_[x] = 1;
  }

  // The triangles at v, possibly stale: listed from the mesh as it was at the start when first asked for.
  std::vector<std::uint32_t>& around(std::uint32_t v) {
    if (!listed_[v]) {
      listed_[v] = 1;
      around_[v].assign(at_.begin() + start_[v], at_.begin() + start_[v + 1]);
    }
    return around_[v];
  }
  void undo(std::size_t vertices) {
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
      m_.triangles[it->triangle] = it->corners;
      m_.face[it->triangle] = it->face;
      alive_[it->triangle] = it->alive;
      for (std::uint32_t v : it->corners) around(v).push_back(it->triangle);
      if (tree_) changed_.push_back(it->triangle);
    }
    journal_.clear();
    m_.vertices.resize(vertices);
    if (!rounded_.empty()) rounded_.resize(vertices);
    around_.resize(vertices);
    listed_.resize(vertices);
  }

  // How far flipping the edge a-b of t (c its third corner) to c-d moves the surface in doubles out of the plane
  // of u, the triangle across it: by epsilon or more, and by more than a thousandth of that.
  struct FlipMove {
    bool far;
    bool bends;
  };
  FlipMove flipMove(std::uint32_t a, std::uint32_t c, std::uint32_t u) const {
    const Vec3 across = normalIn(m_.vertices, m_.triangles[u]);
    const double off = std::abs(dot(m_.vertices[c] - m_.vertices[a], across));
    return {off >= epsilon_ * length(across), off > 1e-3 * epsilon_ * length(across)};
  }

  // The edge from corner k of t (from a to b, c the third corner) and the triangle u across it (d its
  // third corner).
  struct Wing {
    std::uint32_t a, b, c, u, d;
  };
  std::optional<Wing> wingOf(std::uint32_t t, int k) {
    const Triangle& tri = m_.triangles[t];
    const std::uint32_t a = tri[k], b = tri[(k + 1) % 3], c = tri[(k + 2) % 3];
    const std::int64_t across = running(b, a);
    if (across < 0) return std::nullopt;
    const auto u = static_cast<std::uint32_t>(across);
    const Triangle& ut = m_.triangles[u];
    const std::uint32_t d = ut[0] != a && ut[0] != b ? ut[0] : ut[1] != a && ut[1] != b ? ut[1] : ut[2];
    return Wing{a, b, c, u, d};
  }

  // How far a collapse of a long edge may take other triangles out of their planes: less than epsilon, or
  // for a triangle of no area in doubles twice that, and four times that where no triangle then crosses
  // another (a corner a little off a crease, where no flip helps, goes onto one of the crease's ends).
  double reach() const { return flat_in_doubles_ ? 4 * epsilon_ : epsilon_; }
  double unguardedReach() const { return flat_in_doubles_ ? 2 * epsilon_ : epsilon_; }

  // Collapses the edge from corner k of t onto one of its ends; if `flat`, only where no other triangle
  // leaves its plane by reach() or more.
  bool collapse(std::uint32_t t, int k, bool flat) {
    const std::optional<Wing> wing = wingOf(t, k);
    if (!wing) return false;
    const auto [a, b, c, u, d] = *wing;
    if (c == d) return false;
    // The joined vertex needs three triangles at least, or the mesh folds onto itself.
    if (trianglesAt(a).size() + trianglesAt(b).size() < 7) return false;
    const double keep_a = moveCost(b, a, t, u), keep_b = moveCost(a, b, t, u);
    if (keep_a < 0 && keep_b < 0) return false;
    // Link condition: the ends share no neighbours but the two opposite corners. Where they share more, two
    // sheets of the surface meet at the joined vertex and along its edges to those: their ends are split
    // between the sheets.
    const std::vector<std::uint32_t> na = neighbours(a), nb = neighbours(b);
    std::vector<std::uint32_t> common;
    std::set_intersection(na.begin(), na.end(), nb.begin(), nb.end(), std::back_inserter(common));
    // The cheaper end is kept, the other one where that makes the surface cross itself. Mending what only
    // float32 cannot hold, or moving far, a collapse must not make it cross; in the pass for the reply every
    // other collapse, too, avoids a crossing where either end can, and keeps the cheaper end otherwise.
    const bool a_first = keep_a >= 0 && (keep_b < 0 || keep_a <= keep_b);
    std::optional<bool> unguarded;  // the cheaper of the ends whose collapse need not avoid a crossing, if any
    for (const bool into_a : {a_first, !a_first}) {
      const double cost = into_a ? keep_a : keep_b;
      if (cost < 0 || (flat && cost >= reach())) continue;
      const bool guarded = judgesRounded() || (flat && cost >= unguardedReach());
      if (!guarded && !unguarded) unguarded = into_a;
      if (collapseOnto(t, u, into_a ? a : b, into_a ? b : a, guarded || !rounded_.empty(), common)) return true;
    }
    return unguarded && !rounded_.empty() &&
           collapseOnto(t, u, *unguarded ? a : b, *unguarded ? b : a, false, std::move(common));
  }

  // Moves `gone` onto `keep`, t and u (the triangles of their edge) going; if `guarded`, not where the surface
  // then crosses itself. `common` holds the ends' shared neighbours.
  bool collapseOnto(std::uint32_t t, std::uint32_t u, std::uint32_t keep, std::uint32_t gone, bool guarded,
                    std::vector<std::uint32_t> common) {
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    save(t);
    save(u);
    alive_[t] = alive_[u] = 0;
    const std::vector<std::uint32_t> moved = trianglesAt(gone);
    for (std::uint32_t x : moved) {
      save(x);
      for (std::uint32_t& w : m_.triangles[x]) {
        if (w == gone) w = keep;
      }
      const std::int64_t mirror = mirrorAt(keep, m_.triangles[x]);
      if (mirror >= 0) {
        save(static_cast<std::uint32_t>(mirror));
        alive_[x] = alive_[mirror] = 0;
      }
      around(keep).push_back(x);
    }
    if (guarded && crossesOthers(moved)) {
      undo(vertices);
      return false;
    }
    around(gone).clear();
    if (common.size() == 2) return true;
    common.push_back(keep);
    if (separateSheets(common)) return true;
    undo(vertices);
    return false;
  }

  // Whether neither triangle is low in doubles and they face the same way there.
  bool standsFlat(const Triangle& first, const Triangle& second) const {
    return !lowIn(m_.vertices, first, epsilon_) && !lowIn(m_.vertices, second, epsilon_) &&
           dot(normalIn(m_.vertices, first), normalIn(m_.vertices, second)) > 0;
  }

  // The outline of the triangles `set` of one face, as one loop through each of their corners once; none
  // where they are not a disc with every corner on its outline.
  std::optional<std::vector<std::uint32_t>> outlineOf(const std::vector<std::uint32_t>& set) const {
    std::vector<DirectedEdge> sides;
    for (std::uint32_t x : set) {
      const Triangle& tri = m_.triangles[x];
      for (int k = 0; k < 3; ++k) sides.push_back({tri[k], tri[(k + 1) % 3]});
    }
    std::vector<DirectedEdge> outline;
    for (const DirectedEdge& e : sides) {
      if (std::find(sides.begin(), sides.end(), DirectedEdge{e[1], e[0]}) == sides.end()) outline.push_back(e);
    }
    if (outline.size() != set.size() + 2) return std::nullopt;
    std::vector<std::uint32_t> ring{outline.front()[0]};
    for (std::size_t i = 0; i < outline.size(); ++i) {
      std::optional<std::uint32_t> next;
      for (const DirectedEdge& e : outline) {
        if (e[0] != ring.back()) continue;
        if (next) return std::nullopt;
        next = e[1];
      }
      if (!next) return std::nullopt;
      if (*next == ring.front()) break;
      if (std::find(ring.begin(), ring.end(), *next) != ring.end()) return std::nullopt;
      ring.push_back(*next);
    }
    if (ring.size() != outline.size()) return std::nullopt;
    for (std::uint32_t x : set) {
      for (std::uint32_t v : m_.triangles[x]) {
        if (std::find(ring.begin(), ring.end(), v) == ring.end()) return std::nullopt;
      }
    }
    return ring;
  }

  // Lays the triangles of t's face that have a corner at t's anew, each with one of t's corners: the way
  // whose lowest triangle is highest, taken only where no triangle is low then, every one faces as the face
  // does in each view, and no new edge is one the mesh has elsewhere.
  bool relayAround(std::uint32_t t) {
    constexpr std::size_t kLargest = 12;
    const Triangle own = m_.triangles[t];
    std::vector<std::uint32_t> set;
    for (std::uint32_t v : own) {
      for (std::uint32_t x : trianglesAt(v)) {
        if (m_.face[x] == m_.face[t] && std::find(set.begin(), set.end(), x) == set.end()) set.push_back(x);
      }
    }
    if (set.size() < 2 || set.size() > kLargest) return false;
    const std::optional<std::vector<std::uint32_t>> ring = outlineOf(set);
    if (!ring) return false;
    Vec3 reference{};
    for (std::uint32_t x : set) reference = reference + normalIn(m_.vertices, m_.triangles[x]);
    const auto inSet = [&](std::int64_t x) {
      return x >= 0 && std::find(set.begin(), set.end(), static_cast<std::uint32_t>(x)) != set.end();
    };
    const auto chord = [&](std::uint32_t a, std::uint32_t b) {
      const std::int64_t there = running(a, b), back = running(b, a);
      return (there < 0 || inSet(there)) && (back < 0 || inSet(back));
    };
    const auto quality = [&](const Triangle& tri) {
      const auto ownCorner = [&](std::uint32_t v) { return v == own[0] || v == own[1] || v == own[2]; };
      if (std::none_of(tri.begin(), tri.end(), ownCorner) || lowTriangle(tri)) return -1.0;
      for (const std::vector<Vec3>* view : std::array<const std::vector<Vec3>*, 2>{&m_.vertices, &rounded_}) {
        if (!view->empty() && dot(normalIn(*view, tri), reference) <= 0) return -1.0;
      }
      return heightOf(tri);
    };
    const std::vector<Triangle> laid = highestTriangulation(*ring, quality, chord);
    if (laid.empty()) return false;
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    for (std::size_t x = 0; x < set.size(); ++x) {
      save(set[x]);
      m_.triangles[set[x]] = laid[x];
      for (std::uint32_t v : laid[x]) around(v).push_back(set[x]);
    }
    if (judgesRounded() && crossesOthers(set)) {
      undo(vertices);
      return false;
    }
    return true;
  }

  // Flips the edge from corner k of t (its longest) to join t's third corner with the opposite triangle's.
  bool flip(std::uint32_t t, int k) {
    const std::optional<Wing> wing = wingOf(t, k);
    if (!wing) return false;
    const auto [a, b, c, u, d] = *wing;
    if (c == d) return false;
    const Triangle first{c, a, d}, second{d, b, c};
    // A fold: c and d are joined already, by another sheet of the surface that touches this one along c-d.
    // The flip doubles that edge, and its ends are split between the two sheets.
    const bool fold = running(c, d) >= 0;
    const double t_height = heightIn(m_.vertices, m_.triangles[t]);
    bool bends = false;  // whether the flip moves the surface in doubles out of the opposite triangle's plane
    if (heightIn(m_.vertices, m_.triangles[u]) < epsilon_) {
      // Two slivers back to back, all four corners on one line: flipping only to a shorter edge (so that
      // no flip is ever undone), which the triangles beyond can take next, or which is collapsed; and only
      // where the new pair are slivers too (a cap's flip would undo it otherwise), or stand in doubles and
      // face one way (a ridge thinner than epsilon laid flat; where float32 rounds the new edge's ends onto
      // one another, the next pass mends them).
      if (t_height >= epsilon_) return false;
      if (length(m_.vertices[d] - m_.vertices[c]) >= length(m_.vertices[b] - m_.vertices[a])) return false;
      const bool slivers = heightIn(m_.vertices, first) < epsilon_ && heightIn(m_.vertices, second) < epsilon_;
      if (!slivers && !standsFlat(first, second)) return false;
    } else {
      // A cap only once rounded may stand up to float32's spacing: the flip must not move the surface in
      // doubles by epsilon or more.
      const FlipMove move = flipMove(a, c, u);
      if (t_height >= epsilon_ && move.far) return false;
      // Neither new triangle may turn against the opposite one in any view where that has a direction (t
      // itself has none to speak of), and the pair must be better than what it replaces.
      for (const std::vector<Vec3>* view : views()) {
        if (heightIn(*view, m_.triangles[u]) < epsilon_) continue;
        const Vec3 reference = normalIn(*view, m_.triangles[u]);
        if (dot(normalIn(*view, first), reference) <= 0 || dot(normalIn(*view, second), reference) <= 0) return false;
      }
      if (std::min(heightOf(first), heightOf(second)) <= height(t)) return false;
      // A cap across a crease: the new pair bends the surface by up to its height, which may push it through
      // a sheet lying closer than that (as where two sides lie a hair apart).
      bends = move.bends;
      // A cap only once rounded leaves no triangle of no area in doubles (which a flip in doubles would undo).
      if (!flat_in_doubles_ && (lowIn(m_.vertices, first, epsilon_) || lowIn(m_.vertices, second, epsilon_))) return false;
    }
    const std::size_t vertices = m_.vertices.size();
    journal_.clear();
    save(t);
    save(u);
    m_.triangles[t] = first;
    m_.triangles[u] = second;
    if ((judgesRounded() || bends) && crossesOthers({t, u})) {
      undo(vertices);
      return false;
    }
    // The new pair covers the opposite triangle's place; t had no area to give.
    m_.face[t] = m_.face[u];
    around(c).push_back(u);
    around(d).push_back(t);
    if (fold && !separateSheets({d, c})) {
      undo(vertices);
      return false;
    }
    return true;
  }

  struct Saved {
    std::uint32_t triangle;
    Triangle corners;
    std::uint32_t face;
    char alive;
  };
  bool flat_in_doubles_ = false;  // whether the triangle being mended is low in doubles
  double turning_ = 0;            // the height under which a moved triangle may turn over
  std::vector<Saved> journal_;  // the triangles the current step changed, as they were
  Mesh& m_;
  double epsilon_;
  std::vector<Vec3> rounded_;  // the corners rounded to float32, or none when only doubles count
  std::vector<char> alive_;
  std::vector<std::uint32_t> start_, at_;           // the triangles at each vertex at the start, in order
  std::vector<std::vector<std::uint32_t>> around_;  // triangles at each vertex, possibly stale
  std::vector<char> listed_;                        // whether around_ holds the vertex's list
  std::uint32_t visiting_ = 0;                      // the triangle the pass is at
  std::vector<char> visitLater_, visitNext_;        // whether a triangle is to be looked at later in the pass, in the next
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> later_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> part_;  // the triangles dropFlatPart has joined, each marked in inPart_
  std::vector<char> inPart_;
  std::optional<BoxTree> tree_;         // the triangles' boxes when a step was first checked for crossings
  std::vector<std::uint32_t> changed_;  // triangles changed since then, possibly more than once
};

}  // namespace

std::vector<Vec3> cornersToMend(const Mesh& mesh, double epsilon, bool as_float) {
  const std::vector<Vec3> rounded = as_float ? roundedCorners(mesh.vertices) : std::vector<Vec3>{};
  std::vector<Vec3> corners;
  for (std::uint32_t t : lowTriangles(mesh, epsilon, rounded)) {
    for (std::uint32_t v : mesh.triangles[t]) corners.push_back(mesh.vertices[v]);
  }
  return corners;
}

bool holdsFlat(const Mesh& mesh, double epsilon) {
  return anyTriangle(mesh, [&](const Triangle& t) { return lowIn(mesh.vertices, t, epsilon); });
}

bool removeDegenerates(Mesh& mesh, double epsilon, bool as_float, double thin, std::vector<Vec3>& mended) {
  std::vector<Vec3> rounded = as_float ? roundedCorners(mesh.vertices) : std::vector<Vec3>{};
  std::vector<std::uint32_t> low = lowTriangles(mesh, epsilon, rounded);
  for (std::uint32_t t : low) {
    for (std::uint32_t v : mesh.triangles[t]) mended.push_back(mesh.vertices[v]);
  }
  if (low.empty() || !Repair(mesh, epsilon, std::move(rounded)).run(std::move(low))) return false;
  rounded = as_float ? roundedCorners(mesh.vertices) : std::vector<Vec3>{};
  const auto lowTriangle = [&](const Triangle& t) {
    return lowIn(mesh.vertices, t, epsilon) || (as_float && lowIn(rounded, t, epsilon));
  };
  // What no step could mend, in a part too thin to keep, goes with its part.
  if (!dropThinParts(mesh, std::max(thin, epsilon), lowTriangle)) return true;
  return anyTriangle(mesh, lowTriangle);
}

bool removeDegenerates(Mesh& mesh, double epsilon, bool as_float, double thin) {
  std::vector<Vec3> mended;
  return removeDegenerates(mesh, epsilon, as_float, thin, mended);
}

}  // namespace kernel::boolean
