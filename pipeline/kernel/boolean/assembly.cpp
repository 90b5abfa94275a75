// The result of a boolean from the operands' crossings: edges are cut at their crossings, each pair of
// crossing triangles adds the segment between its crossing points to both faces, cut faces are
// triangulated again and whole faces are kept or dropped by their winding numbers.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "kernel/boolean/broad_phase.h"
#include "kernel/boolean/intersections.h"
#include "kernel/internal.h"

namespace kernel::boolean {
namespace {

// Which pieces of one operand the result keeps: those where coefficient + shared * winding, times the
// orientation they are kept in, is positive.
struct Rule {
  int coefficient;
  int shared;
  int orientation;  // -1: kept turned round
  bool keeps(int winding) const { return orientation * (coefficient + shared * winding) > 0; }
  bool keepsInside() const { return keeps(1) && !keeps(0); }
};

struct Side {
  const Mesh& mesh;
  const Topology& topo;
  const std::vector<Crossing>& crossings;
  const std::vector<std::uint32_t>& edgeOf;
  const std::vector<int>& winding;
  Rule rule;
  std::uint32_t vertexBase;    // where its vertices start in the result
  std::uint32_t crossingBase;  // where the points of its edges' crossings start
  std::uint32_t faceBase;
};

std::uint32_t faceOf(const Side& s, std::uint32_t t) { return s.mesh.face.empty() ? t : s.mesh.face[t]; }

std::uint32_t faceCount(const Mesh& m) {
  if (m.face.empty()) return static_cast<std::uint32_t>(m.triangles.size());
  return *std::max_element(m.face.begin(), m.face.end()) + 1;
}

int runOf(const Topology& topo, std::uint32_t t, std::uint32_t e) {
  for (int k = 0; k < 3; ++k) {
    if (topo.sides[t][k] == e) return topo.runs[t][k];
  }
  return 0;
}

// The kept pieces of every edge as directed edges from edge[0] to edge[1], in a list per edge.
struct Pieces {
  std::vector<std::uint32_t> start;  // per edge, into `piece`
  std::vector<DirectedEdge> piece;
};

Pieces cutEdges(const Side& s) {
  const std::size_t ne = s.topo.edges.size();
  std::vector<std::uint32_t> first(ne + 1, 0);
  for (std::uint32_t e : s.edgeOf) ++first[e + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1), order(s.crossings.size());
  for (std::uint32_t i = 0; i < s.crossings.size(); ++i) order[fill[s.edgeOf[i]]++] = i;
  Pieces out;
  out.start.assign(ne + 1, 0);
  std::vector<std::pair<double, std::uint32_t>> along;
  for (std::uint32_t e = 0; e < ne; ++e) {
    const Edge& edge = s.topo.edges[e];
    const std::uint32_t a = s.vertexBase + edge[0], b = s.vertexBase + edge[1];
    int w = s.winding[edge[0]];
    if (first[e] == first[e + 1]) {
      if (s.rule.keeps(w)) out.piece.push_back({a, b});
      out.start[e + 1] = static_cast<std::uint32_t>(out.piece.size());
      continue;
    }
    const Vec3 p = s.mesh.vertices[edge[0]], d = s.mesh.vertices[edge[1]] - p;
    along.clear();
    for (std::uint32_t i = first[e]; i < first[e + 1]; ++i) {
      along.push_back({dot(s.crossings[order[i]].point - p, d), order[i]});
    }
    std::sort(along.begin(), along.end());
    // Crossings at (nearly) one place may come out of order: take them so that the winding number steps
    // between 0 and 1 as it must.
    int wi = w;
    for (std::size_t i = 0; i < along.size() && (w == 0 || w == 1); ++i) {
      const auto fits = [&](std::size_t j) {
        const int next = wi + s.crossings[along[j].second].sign;
        return next == 0 || next == 1;
      };
      if (fits(i)) {
        wi += s.crossings[along[i].second].sign;
        continue;
      }
      std::size_t j = i + 1;
      while (j < along.size() && !fits(j)) ++j;
      if (j == along.size()) break;
      std::rotate(along.begin() + i, along.begin() + j, along.begin() + j + 1);
      wi += s.crossings[along[i].second].sign;
    }
    std::uint32_t from = a;
    for (const auto& [t, i] : along) {
      const std::uint32_t to = s.crossingBase + i;
      if (s.rule.keeps(w)) out.piece.push_back({from, to});
      w += s.crossings[i].sign;
      from = to;
    }
    if (s.rule.keeps(w)) out.piece.push_back({from, b});
    out.start[e + 1] = static_cast<std::uint32_t>(out.piece.size());
  }
  return out;
}

struct Segment {
  std::uint32_t face;
  DirectedEdge edge;
};

// A crossing point of a pair of triangles, and whether the face's new edge starts (+1) or ends (-1) there.
struct End {
  std::uint32_t vertex;
  int start;
  double position;
};

void pairEnds(std::vector<End>& ends, std::uint32_t face, std::vector<Segment>& out) {
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.position != b.position ? a.position < b.position : a.vertex < b.vertex;
  });
  std::size_t s = 0, e = 0;
  while (true) {
    while (s < ends.size() && ends[s].start != 1) ++s;
    while (e < ends.size() && ends[e].start != -1) ++e;
    if (s == ends.size() || e == ends.size()) break;
    out.push_back({face, {ends[s++].vertex, ends[e++].vertex}});
  }
}

// The segments where the triangles of the two operands cross, for the faces of each.
void crossTriangles(const Side& a, const Side& b, std::vector<Segment>& ofA, std::vector<Segment>& ofB,
                    std::vector<bool>& cutA, std::vector<bool>& cutB) {
  struct Entry {
    std::uint64_t pair;
    std::uint32_t crossing;
    bool ofFirst;
  };
  std::vector<Entry> entries;
  const auto nb = static_cast<std::uint64_t>(b.mesh.triangles.size());
  for (std::uint32_t i = 0; i < a.crossings.size(); ++i) {
    for (std::uint32_t t : a.topo.triangleOf[a.edgeOf[i]]) entries.push_back({t * nb + a.crossings[i].triangle, i, true});
  }
  for (std::uint32_t i = 0; i < b.crossings.size(); ++i) {
    for (std::uint32_t t : b.topo.triangleOf[b.edgeOf[i]]) entries.push_back({b.crossings[i].triangle * nb + t, i, false});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.pair != y.pair ? x.pair < y.pair : x.ofFirst != y.ofFirst ? x.ofFirst : x.crossing < y.crossing;
  });
  const bool insideA = a.rule.keepsInside(), insideB = b.rule.keepsInside();
  const bool segmentsA = insideA || (a.rule.keeps(0) && !a.rule.keeps(1));
  const bool segmentsB = insideB || (b.rule.keeps(0) && !b.rule.keeps(1));
  std::vector<End> endsA, endsB;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i;
    while (j < entries.size() && entries[j].pair == entries[i].pair) ++j;
    const auto ta = static_cast<std::uint32_t>(entries[i].pair / nb), tb = static_cast<std::uint32_t>(entries[i].pair % nb);
    cutA[ta] = cutB[tb] = true;
    const Vec3 line = cross(a.topo.faceNormal[ta], b.topo.faceNormal[tb]);
    endsA.clear();
    endsB.clear();
    for (std::size_t k = i; k < j; ++k) {
      const Entry& en = entries[k];
      // The crossing's sign as the triangle of its own operand runs the edge: +1 where it enters the other.
      const Side& own = en.ofFirst ? a : b;
      const Crossing& c = own.crossings[en.crossing];
      const int sign = c.sign * runOf(own.topo, en.ofFirst ? ta : tb, own.edgeOf[en.crossing]);
      const std::uint32_t vertex = own.crossingBase + en.crossing;
      const double position = dot(c.point, line);
      // Keeping the outside, a face's new edge starts where one of its own edges enters the other operand
      // and ends where an edge of the other enters it.
      endsA.push_back({vertex, (en.ofFirst ? sign : -sign) * (insideA ? -1 : 1), position});
      endsB.push_back({vertex, (en.ofFirst ? -sign : sign) * (insideB ? -1 : 1), position});
    }
    if (segmentsA) pairEnds(endsA, faceOf(a, ta), ofA);
    if (segmentsB) pairEnds(endsB, faceOf(b, tb), ofB);
    i = j;
  }
}

// Where an edge inside a flat face crosses the other operand, its point lies on the straight cut through
// that face: the two segments meeting there are joined into one, in the faces of both operands, so that
// the cut has no needless corners. Points of edges between faces, or met by more segments, stay.
void joinStraightCuts(const Side& a, const Side& b, std::vector<Segment>& ofA, std::vector<Segment>& ofB) {
  const std::uint32_t first = a.crossingBase;
  const std::size_t n = a.crossings.size() + b.crossings.size();
  constexpr std::uint32_t kNone = ~0u;
  struct Ends {
    std::vector<std::uint32_t> in, out;
    std::vector<int> count;
  };
  const auto endsOf = [&](const std::vector<Segment>& segments) {
    Ends ends{std::vector<std::uint32_t>(n, kNone), std::vector<std::uint32_t>(n, kNone), std::vector<int>(n, 0)};
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
      for (int k = 0; k < 2; ++k) {
        const std::uint32_t v = segments[i].edge[k];
        if (v < first) continue;
        (k == 1 ? ends.in : ends.out)[v - first] = i;
        ++ends.count[v - first];
      }
    }
    return ends;
  };
  Ends endsA = endsOf(ofA), endsB = endsOf(ofB);
  const auto inside = [](const Side& s, std::uint32_t crossing) {
    const auto& on = s.topo.triangleOf[s.edgeOf[crossing]];
    return faceOf(s, on[0]) == faceOf(s, on[1]);
  };
  const auto single = [&](const Ends& ends, const std::vector<Segment>& segments, std::size_t x) {
    return ends.count[x] == 2 && ends.in[x] != kNone && ends.out[x] != kNone &&
           segments[ends.in[x]].face == segments[ends.out[x]].face;
  };
  std::vector<bool> gone(ofA.size() + ofB.size(), false);
  const auto join = [&](Ends& ends, std::vector<Segment>& segments, std::size_t x, std::size_t base) {
    const std::uint32_t into = ends.in[x], from = ends.out[x];
    const std::uint32_t next = segments[from].edge[1];
    segments[into].edge[1] = next;
    gone[base + from] = true;
    if (next >= first && ends.in[next - first] == from) ends.in[next - first] = into;
  };
  for (std::size_t x = 0; x < n; ++x) {
    const bool ofFirst = x < a.crossings.size();
    const bool straight = ofFirst ? inside(a, static_cast<std::uint32_t>(x))
                                  : inside(b, static_cast<std::uint32_t>(x - a.crossings.size()));
    if (!straight || !single(endsA, ofA, x) || !single(endsB, ofB, x)) continue;
    join(endsA, ofA, x, 0);
    join(endsB, ofB, x, ofA.size());
  }
  const auto keep = [&](std::vector<Segment>& segments, std::size_t base) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (!gone[base + i]) segments[kept++] = segments[i];
    }
    segments.resize(kept);
  };
  keep(ofB, ofA.size());
  keep(ofA, 0);
}

// Each vertex's first copy at exactly its position: crossings that fall on a corner, and operands that
// share corners, meet there. Only vertices in `common` (where both operands are) can have copies.
std::vector<std::uint32_t> firstAtPlace(const std::vector<Vec3>& vertices, const Box3& common) {
  std::vector<std::uint32_t> order, first(vertices.size());
  std::iota(first.begin(), first.end(), 0u);
  for (std::uint32_t i = 0; i < vertices.size(); ++i) {
    if (meets(boxOf(vertices[i], vertices[i]), common)) order.push_back(i);
  }
  const auto place = [&](std::uint32_t i) { return std::tuple(vertices[i].x, vertices[i].y, vertices[i].z); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return place(a) != place(b) ? place(a) < place(b) : a < b;
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    first[order[i]] = i > 0 && place(order[i]) == place(order[i - 1]) ? first[order[i - 1]] : order[i];
  }
  return first;
}

// Drops edges that shrank to a point and pairs of edges run both ways between the same vertices: both are
// what is left of regions of no area, which the face's outline does not need.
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

// The side's share of the result: cut faces triangulated again from their kept edge pieces and segments,
// the other triangles kept whole or dropped.
void assemble(const Side& s, const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& place,
              std::vector<Segment> segments, const std::vector<bool>& cut, Mesh& out) {
  const Pieces pieces = cutEdges(s);
  const std::uint32_t nf = faceCount(s.mesh);
  const auto emit = [&](Triangle t, std::uint32_t face) {
    for (std::uint32_t& v : t) v = place[v];
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) return;
    if (s.rule.orientation < 0) std::swap(t[1], t[2]);
    out.triangles.push_back(t);
    out.face.push_back(s.faceBase + face);
  };
  std::vector<bool> cutFace(nf, false);
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    if (cut[t]) cutFace[faceOf(s, t)] = true;
  }
  std::vector<std::uint32_t> byFace(nf + 1, 0), triangles(s.mesh.triangles.size());
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    const std::uint32_t f = faceOf(s, t);
    if (cutFace[f]) {
      ++byFace[f + 1];
    } else if (s.rule.keeps(s.winding[s.mesh.triangles[t][0]])) {
      const Triangle& tri = s.mesh.triangles[t];
      emit({s.vertexBase + tri[0], s.vertexBase + tri[1], s.vertexBase + tri[2]}, f);
    }
  }
  std::partial_sum(byFace.begin(), byFace.end(), byFace.begin());
  std::vector<std::uint32_t> fill(byFace.begin(), byFace.end() - 1);
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    if (cutFace[faceOf(s, t)]) triangles[fill[faceOf(s, t)]++] = t;
  }
  std::stable_sort(segments.begin(), segments.end(), [](const Segment& x, const Segment& y) { return x.face < y.face; });
  std::vector<DirectedEdge> edges;
  auto segment = segments.begin();
  for (std::uint32_t f = 0; f < nf; ++f) {
    if (!cutFace[f]) continue;
    edges.clear();
    Vec3 normal{};
    for (std::uint32_t i = byFace[f]; i < byFace[f + 1]; ++i) {
      const std::uint32_t t = triangles[i];
      normal = normal + s.topo.faceNormal[t];
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t e = s.topo.sides[t][k];
        const auto& on = s.topo.triangleOf[e];
        if (faceOf(s, on[0] == t ? on[1] : on[0]) == f) continue;
        for (std::uint32_t p = pieces.start[e]; p < pieces.start[e + 1]; ++p) {
          const DirectedEdge piece = pieces.piece[p];
          edges.push_back(s.topo.runs[t][k] > 0 ? piece : DirectedEdge{piece[1], piece[0]});
        }
      }
    }
    while (segment != segments.end() && segment->face < f) ++segment;
    for (; segment != segments.end() && segment->face == f; ++segment) edges.push_back(segment->edge);
    for (DirectedEdge& e : edges) e = {place[e[0]], place[e[1]]};
    dropEmpty(edges);
    if (edges.empty()) continue;
    for (const Triangle& t : triangulateFace(vertices, edges, normal)) emit(t, f);
  }
}

// Drops pairs of triangles on the same corners run opposite ways (faces laid on each other, or two faces
// that both cut the same ear of no area off their common outline): each cancels the other's sides, and
// together they would make their edges shared by more than two triangles. Only triangles within `region`
// can have such a partner.
void dropCancelling(Mesh& m, const Box3& region) {
  const auto inside = [&](std::uint32_t v) { return meets(boxOf(m.vertices[v], m.vertices[v]), region); };
  // Corners turned so the smallest comes first: a triangle and its partner then have the same first
  // corner and the other two swapped.
  struct Candidate {
    std::array<std::uint32_t, 3> corners;  // first, then the other two in increasing order
    bool up;                               // whether the other two come in increasing order
    std::uint32_t triangle;
  };
  std::vector<Candidate> candidates;
  for (std::uint32_t i = 0; i < m.triangles.size(); ++i) {
    Triangle t = m.triangles[i];
    if (!inside(t[0]) || !inside(t[1]) || !inside(t[2])) continue;
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    candidates.push_back({{t[0], std::min(t[1], t[2]), std::max(t[1], t[2])}, t[1] < t[2], i});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    return x.corners != y.corners ? x.corners < y.corners : x.triangle < y.triangle;
  });
  std::vector<bool> dropped(m.triangles.size(), false);
  std::vector<std::uint32_t> up, down;
  for (std::size_t i = 0; i < candidates.size();) {
    std::size_t j = i;
    up.clear();
    down.clear();
    for (; j < candidates.size() && candidates[j].corners == candidates[i].corners; ++j) {
      (candidates[j].up ? up : down).push_back(candidates[j].triangle);
    }
    for (std::size_t k = 0; k < std::min(up.size(), down.size()); ++k) dropped[up[k]] = dropped[down[k]] = true;
    i = j;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m.triangles.size(); ++i) {
    if (dropped[i]) continue;
    m.triangles[kept] = m.triangles[i];
    m.face[kept++] = m.face[i];
  }
  m.triangles.resize(kept);
  m.face.resize(kept);
}

Box3 common(const Mesh& a, const Mesh& b) {
  if (a.vertices.empty() || b.vertices.empty()) return {{0, 0, 0}, {-1, -1, -1}};
  const auto box = [](const Mesh& m) {
    Box3 all = boxOf(m.vertices.front(), m.vertices.front());
    for (const Vec3& p : m.vertices) all = merged(all, boxOf(p, p));
    return inflated(all);
  };
  const Box3 ba = box(a), bb = box(b);
  return {{std::max(ba.min.x, bb.min.x), std::max(ba.min.y, bb.min.y), std::max(ba.min.z, bb.min.z)},
          {std::min(ba.max.x, bb.max.x), std::min(ba.max.y, bb.max.y), std::min(ba.max.z, bb.max.z)}};
}

Rule ruleOf(Op op, bool first) {
  switch (op) {
    case Op::Union:
      return {1, -1, 1};
    case Op::Intersection:
      return {0, 1, 1};
    case Op::Difference:
      break;
  }
  return first ? Rule{1, -1, 1} : Rule{0, -1, -1};
}

}  // namespace

Mesh apply(const Mesh& first, const Mesh& second, Op op) {
  const Topology ta = topologyOf(first), tb = topologyOf(second);
  const Found found = findCrossings(first, ta, second, tb, op == Op::Union);
  const Intersections& x = found.crossings;
  const auto na = static_cast<std::uint32_t>(first.vertices.size());
  const auto nb = static_cast<std::uint32_t>(second.vertices.size());
  const auto nxa = static_cast<std::uint32_t>(x.edgesOfFirst.size());
  const Side a{first, ta, x.edgesOfFirst, found.edgeOfFirst, x.windingOfFirst, ruleOf(op, true), 0, na + nb, 0};
  const Side b{second, tb, x.edgesOfSecond, found.edgeOfSecond, x.windingOfSecond, ruleOf(op, false), na,
               na + nb + nxa, faceCount(first)};
  Mesh out;
  out.vertices.reserve(na + nb + nxa + x.edgesOfSecond.size());
  out.vertices.insert(out.vertices.end(), first.vertices.begin(), first.vertices.end());
  out.vertices.insert(out.vertices.end(), second.vertices.begin(), second.vertices.end());
  for (const Crossing& c : x.edgesOfFirst) out.vertices.push_back(c.point);
  for (const Crossing& c : x.edgesOfSecond) out.vertices.push_back(c.point);
  std::vector<Segment> segmentsA, segmentsB;
  std::vector<bool> cutA(first.triangles.size(), false), cutB(second.triangles.size(), false);
  crossTriangles(a, b, segmentsA, segmentsB, cutA, cutB);
  joinStraightCuts(a, b, segmentsA, segmentsB);
  const Box3 both = common(first, second);
  const std::vector<std::uint32_t> place = firstAtPlace(out.vertices, both);
  assemble(a, out.vertices, place, std::move(segmentsA), cutA, out);
  assemble(b, out.vertices, place, std::move(segmentsB), cutB, out);
  dropCancelling(out, both);
  dropUnusedVertices(out.vertices, out.triangles);
  double size = 0;
  for (const Vec3& p : out.vertices) size = std::max({size, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
  removeDegenerates(out, size * 1e-9);
  return out;
}

}  // namespace kernel::boolean
