// Vertices, edges and triangles of the result that fall on one another.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <tuple>

#include "kernel/boolean/assembly.h"
#include "kernel/boolean/short_sort.h"
#include "kernel/parallel.h"
#include "kernel/portable_math.h"

namespace kernel::boolean {
namespace {

// Large meshes are worked on in ranges of this many vertices side by side.
constexpr std::size_t kVerticesPerJob = 1 << 14;

}  // namespace

std::vector<std::pair<std::uint32_t, Vec3>> cornersWithinRounding(const std::vector<Vec3>& fixed,
                                                                  const std::vector<Vec3>& moving, const Box3& common,
                                                                  double slack) {
  std::vector<std::pair<std::uint32_t, Vec3>> near;
  if (!meets(common, common) || slack <= 0) return near;
  // The fixed corners in a grid of cells many times the slack, sorted by a number for their cell: a corner's
  // slack box meets one cell, or a few where it straddles a border. Of the corners within the slack whose
  // cells of a grid twice as fine as the slack the slack box meets, the nearest is taken, the first in the
  // order of those cells and then by number where several are.
  const double coarse = 64 * slack, fine = 2 * slack;
  using Cell = std::array<std::int64_t, 3>;
  const auto cellOf = [](Vec3 p, double size) {
    return Cell{static_cast<std::int64_t>(std::floor(p.x / size)), static_cast<std::int64_t>(std::floor(p.y / size)),
                static_cast<std::int64_t>(std::floor(p.z / size))};
  };
  const auto numberOf = [](const Cell& c) {
    std::uint64_t h = 0;
    for (const std::int64_t x : c) h = (h ^ static_cast<std::uint64_t>(x)) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    return h;
  };
  std::vector<std::vector<std::pair<std::uint64_t, std::uint32_t>>> ranges((fixed.size() + kVerticesPerJob - 1) /
                                                                          kVerticesPerJob);
  forEachRange(fixed.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (meets(boxOf(fixed[i], fixed[i]), common)) {
        ranges[from / kVerticesPerJob].push_back({numberOf(cellOf(fixed[i], coarse)), static_cast<std::uint32_t>(i)});
      }
    }
  });
  std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;
  for (const auto& range : ranges) cells.insert(cells.end(), range.begin(), range.end());
  if (cells.empty()) return near;
  sortSideBySide(cells, std::less<>());
  std::vector<std::vector<std::pair<std::uint32_t, Vec3>>> found((moving.size() + kVerticesPerJob - 1) / kVerticesPerJob);
  forEachRange(moving.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const Vec3 q = moving[i];
      if (!meets(boxOf(q, q), common)) continue;
      const Vec3 half{slack, slack, slack};
      const Cell lo = cellOf(q - half, coarse), hi = cellOf(q + half, coarse);
      const Cell fineLo = cellOf(q - half, fine), fineHi = cellOf(q + half, fine);
      double best = fine;
      std::int64_t nearest = -1;
      Cell nearestCell{};
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
          for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
            const std::uint64_t number = numberOf(Cell{x, y, z});
            auto c = std::lower_bound(cells.begin(), cells.end(), std::pair{number, 0u});
            for (; c != cells.end() && c->first == number; ++c) {
              const Vec3 p = fixed[c->second], d = q - p;
              if (!withinRounding(q, p, slack)) continue;
              const double distance = std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
              if (distance > best) continue;
              const Cell cell = cellOf(p, fine);
              bool met = true;
              for (int k = 0; k < 3; ++k) met = met && fineLo[k] <= cell[k] && cell[k] <= fineHi[k];
              if (!met) continue;
              if (distance == best && nearest >= 0 && std::tie(nearestCell, nearest) <= std::tie(cell, c->second)) continue;
              best = distance;
              nearest = c->second;
              nearestCell = cell;
            }
          }
        }
      }
      if (nearest >= 0 && best > 0) found[from / kVerticesPerJob].push_back({static_cast<std::uint32_t>(i), fixed[nearest]});
    }
  });
  for (const auto& range : found) near.insert(near.end(), range.begin(), range.end());
  return near;
}

std::vector<std::uint32_t> firstAtPlace(const std::vector<Vec3>& vertices, const Box3& common,
                                        std::uint32_t firstOfSecond, std::uint32_t firstCrossing) {
  std::vector<std::uint32_t> first(vertices.size());
  std::iota(first.begin(), first.end(), 0u);
  // The vertices in `common` by place, then by number.
  struct Placed {
    Vec3 at;
    std::uint32_t vertex;
  };
  std::vector<std::vector<Placed>> ranges((vertices.size() + kVerticesPerJob - 1) / kVerticesPerJob);
  forEachRange(vertices.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (meets(boxOf(vertices[i], vertices[i]), common)) {
        ranges[from / kVerticesPerJob].push_back({vertices[i], static_cast<std::uint32_t>(i)});
      }
    }
  });
  std::vector<Placed> order;
  for (const std::vector<Placed>& range : ranges) order.insert(order.end(), range.begin(), range.end());
  const auto samePlace = [](const Placed& a, const Placed& b) {
    return a.at.x == b.at.x && a.at.y == b.at.y && a.at.z == b.at.z;
  };
  sortSideBySide(order, [](const Placed& a, const Placed& b) {
    if (a.at.x != b.at.x) return a.at.x < b.at.x;
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    if (a.at.z != b.at.z) return a.at.z < b.at.z;
    return a.vertex < b.vertex;
  });
  // Copies an operand keeps apart (where it touches itself) stay apart unless something else meets them.
  const auto source = [&](std::uint32_t v) { return v < firstOfSecond ? 0 : v < firstCrossing ? 1 : 2; };
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i + 1;
    bool one = source(order[i].vertex) < 2;
    for (; j < order.size() && samePlace(order[j], order[i]); ++j) {
      one = one && source(order[j].vertex) == source(order[i].vertex);
    }
    for (std::size_t k = i; k < j; ++k) first[order[k].vertex] = one ? order[k].vertex : order[i].vertex;
    i = j;
  }
  return first;
}

void dropEmpty(std::vector<DirectedEdge>& edges) {
  edges.erase(std::remove_if(edges.begin(), edges.end(), [](const DirectedEdge& e) { return e[0] == e[1]; }),
              edges.end());
  const auto key = [](const DirectedEdge& e) { return std::pair(std::min(e[0], e[1]), std::max(e[0], e[1])); };
  std::sort(edges.begin(), edges.end(), [&](const DirectedEdge& a, const DirectedEdge& b) {
    return key(a) != key(b) ? key(a) < key(b) : a < b;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    int forward = 0;
    for (; j < edges.size() && key(edges[j]) == key(edges[i]); ++j) forward += edges[j][0] < edges[j][1] ? 1 : -1;
    const auto [lo, hi] = key(edges[i]);
    for (; forward > 0; --forward) edges[kept++] = {lo, hi};
    for (; forward < 0; ++forward) edges[kept++] = {hi, lo};
    i = j;
  }
  edges.resize(kept);
}

std::vector<Triangle> clipSpikes(const std::vector<Vec3>& vertices, std::vector<DirectedEdge>& edges) {
  std::vector<Triangle> clipped;
  struct End {
    std::uint32_t vertex;
    bool into;
    std::uint32_t edge;
  };
  std::vector<End> ends;
  std::vector<bool> touched;
  for (bool again = true; again;) {
    again = false;
    ends.clear();
    for (std::uint32_t i = 0; i < edges.size(); ++i) {
      ends.push_back({edges[i][0], false, i});
      ends.push_back({edges[i][1], true, i});
    }
    std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) {
      return x.vertex != y.vertex ? x.vertex < y.vertex : x.edge < y.edge;
    });
    touched.assign(edges.size(), false);
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
      const bool pair = ends[i].vertex == ends[i + 1].vertex && ends[i].into != ends[i + 1].into &&
                        (i + 2 == ends.size() || ends[i + 2].vertex != ends[i].vertex) &&
                        (i == 0 || ends[i - 1].vertex != ends[i].vertex);
      if (!pair) continue;
      const std::uint32_t in = ends[i].into ? ends[i].edge : ends[i + 1].edge;
      const std::uint32_t out = ends[i].into ? ends[i + 1].edge : ends[i].edge;
      if (touched[in] || touched[out]) continue;
      const std::uint32_t u = edges[in][0], v = edges[in][1], w = edges[out][1];
      if (u == w) continue;
      const Vec3 a = vertices[v] - vertices[u], b = vertices[w] - vertices[v];
      const Vec3 n = cross(a, b);
      if (!(dot(a, b) < 0 && dot(n, n) <= 1e-20 * dot(a, a) * dot(b, b))) continue;
      clipped.push_back({u, v, w});
      edges[in] = {u, w};
      edges[out] = {w, w};
      touched[in] = touched[out] = true;
      again = true;
    }
    dropEmpty(edges);
  }
  return clipped;
}

void dropCancelling(Mesh& m, const Box3& region) {
  const auto inside = [&](std::uint32_t v) { return meets(boxOf(m.vertices[v], m.vertices[v]), region); };
  // Corners turned so the smallest comes first: a triangle and its partner then have the same first
  // corner and the other two swapped.
  struct Candidate {
    std::array<std::uint32_t, 3> corners;  // first, then the other two in increasing order
    bool up;                               // whether the other two come in increasing order
    std::uint32_t triangle;
  };
  // In buckets by the first corner, each in the order of the triangles, sorted within them side by side: the
  // order of a sort of them all by corners, then triangle.
  std::vector<std::uint32_t> start(m.vertices.size() + 1, 0);
  std::vector<Candidate> candidates;
  for (std::uint32_t i = 0; i < m.triangles.size(); ++i) {
    Triangle t = m.triangles[i];
    if (!inside(t[0]) && !inside(t[1]) && !inside(t[2])) continue;
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    candidates.push_back({{t[0], std::min(t[1], t[2]), std::max(t[1], t[2])}, t[1] < t[2], i});
    ++start[t[0] + 1];
  }
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<Candidate> sorted(candidates.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const Candidate& c : candidates) sorted[fill[c.corners[0]]++] = c;
  }
  std::vector<char> dropped(m.triangles.size(), 0);
  forEachRange(m.vertices.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    std::vector<std::uint32_t> up, down;
    for (std::size_t v = from; v < to; ++v) {
      const auto first = sorted.begin() + start[v], last = sorted.begin() + start[v + 1];
      sortShort(first, last, [](const Candidate& x, const Candidate& y) {
        return x.corners != y.corners ? x.corners < y.corners : x.triangle < y.triangle;
      });
      for (auto i = first; i != last;) {
        auto j = i;
        up.clear();
        down.clear();
        for (; j != last && j->corners == i->corners; ++j) (j->up ? up : down).push_back(j->triangle);
        for (std::size_t k = 0; k < std::min(up.size(), down.size()); ++k) dropped[up[k]] = dropped[down[k]] = 1;
        i = j;
      }
    }
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    if (dropped[i]) continue;
    m.triangles[kept] = m.triangles[i];
    m.face[kept++] = m.face[i];
  }
  m.triangles.resize(kept);
  m.face.resize(kept);
}

void splitTouching(Mesh& m, const std::vector<std::uint32_t>& place, std::uint32_t firstCrossing) {
  std::vector<bool> shared(m.vertices.size(), false);
  for (std::uint32_t v = 0; v < place.size(); ++v) {
    if (place[v] != v || v >= firstCrossing) shared[place[v]] = true;
  }
  const auto inside = [&](std::uint32_t v) { return v < shared.size() && shared[v]; };
  // Sides of the triangles at shared vertices and crossings, keyed by their undirected edge. Only these
  // triangles' corners are joined: they are numbered among them alone, in the order of the triangles.
  struct Side {
    std::uint64_t key;
    std::uint32_t corner;  // 3 * triangle + the side's first corner
    std::uint32_t local;   // 3 * the triangle's place among those at shared vertices + the same corner
  };
  // In buckets by the smaller vertex, each in the order of the triangles, sorted within them side by side:
  // the order of a sort of them all by edge, then corner.
  std::vector<std::uint32_t> start(m.vertices.size() + 1, 0);
  const auto keyOf = [&](std::uint32_t t, std::uint32_t k) {
    const std::uint64_t a = m.triangles[t][k], b = m.triangles[t][(k + 1) % 3];
    return a < b ? a << 32 | b : b << 32 | a;
  };
  const auto atShared = [&](const Triangle& tri) { return inside(tri[0]) || inside(tri[1]) || inside(tri[2]); };
  std::vector<std::uint32_t> involved;
  for (std::uint32_t t = 0; t < m.triangles.size(); ++t) {
    if (!atShared(m.triangles[t])) continue;
    involved.push_back(t);
    for (std::uint32_t k = 0; k < 3; ++k) ++start[(keyOf(t, k) >> 32) + 1];
  }
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<Side> sides(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t r = 0; r < involved.size(); ++r) {
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint64_t key = keyOf(involved[r], k);
        sides[fill[key >> 32]++] = {key, 3 * involved[r] + k, 3 * r + k};
      }
    }
  }
  forEachRange(m.vertices.size(), kVerticesPerJob, [&](std::size_t from, std::size_t to) {
    for (std::size_t v = from; v < to; ++v) {
      sortShort(sides.begin() + start[v], sides.begin() + start[v + 1], [](const Side& x, const Side& y) {
        return x.key != y.key ? x.key < y.key : x.corner < y.corner;
      });
    }
  });
  // Corners of one vertex joined across the sides that pair up; a vertex whose corners fall into several
  // groups is where parts touch, and gets a copy per group.
  std::vector<std::uint32_t> leader(sides.size());
  std::iota(leader.begin(), leader.end(), 0u);
  const auto find = [&](std::uint32_t i) {
    while (leader[i] != i) i = leader[i] = leader[leader[i]];
    return i;
  };
  const auto next = [](std::uint32_t corner) { return corner / 3 * 3 + (corner % 3 + 1) % 3; };
  const auto join = [&](std::uint32_t x, std::uint32_t y) {
    // Side x runs a to b, side y runs b to a (both numbered locally): the corners at a and at b meet.
    leader[find(x)] = find(next(y));
    leader[find(next(x))] = find(y);
  };
  // The corner a side turns towards about its edge. A triangle of no area has no direction of its own: it
  // is a flap of the triangle across its longest side, and turns where that one does.
  const auto towards = [&](std::uint32_t corner) {
    const Triangle& t = m.triangles[corner / 3];
    const std::uint32_t third = t[(corner % 3 + 2) % 3];
    const Vec3 p = m.vertices[t[0]], q = m.vertices[t[1]], r = m.vertices[t[2]];
    const Vec3 n = cross(q - p, r - p);
    const double length[3] = {dot(q - p, q - p), dot(r - q, r - q), dot(p - r, p - r)};
    const int longest = static_cast<int>(std::max_element(length, length + 3) - length);
    if (dot(n, n) > 1e-24 * length[longest] * length[longest]) return third;
    const std::uint64_t x = t[longest], y = t[(longest + 1) % 3];
    const std::uint64_t key = x < y ? x << 32 | y : y << 32 | x;
    auto s = std::lower_bound(sides.begin(), sides.end(), key,
                              [](const Side& e, std::uint64_t k) { return e.key < k; });
    for (; s != sides.end() && s->key == key; ++s) {
      const Triangle& across = m.triangles[s->corner / 3];
      if (across[s->corner % 3] == y) return across[(s->corner % 3 + 2) % 3];
    }
    return third;
  };
  std::vector<std::pair<double, std::uint32_t>> around;
  std::vector<std::uint32_t> behind;  // sides run b to a passed and not taken yet
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    while (j < sides.size() && sides[j].key == sides[i].key) ++j;
    if (j - i == 2) {
      join(sides[i].local, sides[i + 1].local);
    } else {
      // More than two triangles at the edge: each side run a to b is paired with the next one run b to a
      // turning from it through the solid behind it, about the edge.
      const auto a = static_cast<std::uint32_t>(sides[i].key >> 32), b = static_cast<std::uint32_t>(sides[i].key);
      const Vec3 d = m.vertices[b] - m.vertices[a];
      Vec3 u = cross(d, Vec3{1, 0, 0});
      if (dot(u, u) < 1e-6 * dot(d, d)) u = cross(d, Vec3{0, 1, 0});
      const Vec3 v = cross(d, u);
      around.clear();
      for (std::size_t k = i; k < j; ++k) {
        const Vec3 off = m.vertices[towards(sides[k].corner)] - m.vertices[a];
        around.push_back({portable::atan2(dot(off, v), dot(off, u)), sides[k].local});
      }
      std::sort(around.begin(), around.end());
      // Turning backwards about the edge from a side run a to b passes through the solid first, to the side
      // run b to a behind it. Sheets nearly on one another may come out of turn (two sides run one way next
      // to each other): each side run a to b takes the nearest one behind it not taken yet, as brackets are
      // matched, going round from where the fewest are open, so that every side finds its partner.
      const auto forward = [&](std::uint32_t c) { return m.triangles[involved[c / 3]][c % 3] == a; };
      const std::size_t n = around.size();
      std::size_t start = 0;
      std::ptrdiff_t depth = 0, fewest = 0;
      for (std::size_t k = 0; k < n; ++k) {
        depth += forward(around[k].second) ? -1 : 1;
        if (depth < fewest) {
          fewest = depth;
          start = k + 1;
        }
      }
      behind.clear();
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t c = around[(start + k) % n].second;
        if (!forward(c)) {
          behind.push_back(c);
        } else if (!behind.empty()) {
          join(c, behind.back());
          behind.pop_back();
        }
      }
    }
    i = j;
  }
  std::vector<std::int64_t> copyOf(sides.size(), -1);
  std::vector<std::int64_t> first(m.vertices.size(), -1);
  for (std::uint32_t c = 0; c < sides.size(); ++c) {
    std::uint32_t& v = m.triangles[involved[c / 3]][c % 3];
    if (!inside(v)) continue;
    const std::uint32_t group = find(c);
    if (first[v] < 0) first[v] = group;
    if (static_cast<std::uint32_t>(first[v]) == group) continue;
    if (copyOf[group] < 0) {
      copyOf[group] = static_cast<std::int64_t>(m.vertices.size());
      m.vertices.push_back(m.vertices[v]);
    }
    v = static_cast<std::uint32_t>(copyOf[group]);
  }
}

}  // namespace kernel::boolean
