// The result of a boolean from the operands' crossings: edges are cut at their crossings, each pair of
// crossing triangles adds the segment between its crossing points to both faces, cut faces are
// triangulated again and whole faces are kept or dropped by their winding numbers.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "kernel/boolean/assembly.h"
#include "kernel/boolean/self_crossing.h"
#include "kernel/internal.h"
#include "kernel/parallel.h"

namespace kernel::boolean {
namespace {

// The kept pieces of every edge as directed edges from edge[0] to edge[1], in a list per edge.
struct Pieces {
  std::vector<std::uint32_t> start;  // per edge, into `piece`
  std::vector<DirectedEdge> piece;
};

// Edges are cut in ranges of this many side by side.
constexpr std::size_t kEdgesPerJob = 1 << 13;

// The pieces that piecesOf(e, pieces, scratch) appends for each edge e below `edges`, in the order of the edges.
template <typename PiecesOf>
Pieces eachEdge(std::size_t edges, const PiecesOf& piecesOf) {
  std::vector<std::vector<DirectedEdge>> parts((edges + kEdgesPerJob - 1) / kEdgesPerJob);
  Pieces out;
  out.start.assign(edges + 1, 0);
  forEachRange(edges, kEdgesPerJob, [&](std::size_t from, std::size_t to) {
    std::vector<DirectedEdge>& part = parts[from / kEdgesPerJob];
    part.reserve(to - from);
    std::vector<std::pair<double, std::uint32_t>> scratch;
    for (std::size_t e = from; e < to; ++e) {
      piecesOf(static_cast<std::uint32_t>(e), part, scratch);
      out.start[e + 1] = static_cast<std::uint32_t>(part.size());  // within its range, for now
    }
  });
  if (parts.size() == 1) {
    out.piece = std::move(parts.front());
    return out;
  }
  std::uint32_t before = 0;
  for (std::size_t r = 0; r < parts.size(); ++r) {
    for (std::size_t e = r * kEdgesPerJob; e < std::min(edges, (r + 1) * kEdgesPerJob); ++e) out.start[e + 1] += before;
    before += static_cast<std::uint32_t>(parts[r].size());
  }
  out.piece.reserve(before);
  for (const std::vector<DirectedEdge>& part : parts) out.piece.insert(out.piece.end(), part.begin(), part.end());
  return out;
}

Pieces cutEdges(const Side& s) {
  const std::size_t ne = s.topo.edges.size();
  std::vector<std::uint32_t> first(ne + 1, 0);
  for (std::uint32_t e : s.edgeOf) ++first[e + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1), order(s.crossings.size());
  for (std::uint32_t i = 0; i < s.crossings.size(); ++i) order[fill[s.edgeOf[i]]++] = i;
  return eachEdge(ne, [&](std::uint32_t e, std::vector<DirectedEdge>& piece,
                          std::vector<std::pair<double, std::uint32_t>>& along) {
    const Edge& edge = s.topo.edges[e];
    const std::uint32_t a = s.vertexBase + edge[0], b = s.vertexBase + edge[1];
    int w = s.winding[edge[0]];
    if (first[e] == first[e + 1]) {
      if (s.rule.keeps(w)) piece.push_back({a, b});
      return;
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
      if (s.rule.keeps(w)) piece.push_back({from, to});
      w += s.crossings[i].sign;
      from = to;
    }
    if (s.rule.keeps(w)) piece.push_back({from, b});
  });
}

// Splits the kept pieces of edges beside a cut patch at the ends of the segments of the patches on either side
// that run along them (exactly on their line) against them, in both patches alike. The strip of no width
// between such a cut and the edge then cancels out; otherwise it would be triangulated as slivers whose sides
// the edge's other triangles share, or, where the cut reaches the edge at both ends (a hole across a strip of
// a face), as triangles folded over one another. An uncut patch whose edge is split is cut too, so that it
// is laid anew on the split pieces. Segments merely near an edge are left alone: the strip they bound is real.
void splitAtSegmentEnds(const Side& s, const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& place,
                        const std::vector<Segment>& segments, std::vector<bool>& cutPatch, Pieces& pieces) {
  const std::uint32_t np = static_cast<std::uint32_t>(cutPatch.size());
  std::vector<std::uint32_t> start(np + 1, 0), ends(2 * segments.size());
  for (const Segment& g : segments) start[g.patch + 1] += 2;
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (const Segment& g : segments) {
    for (std::uint32_t v : g.edge) ends[fill[g.patch]++] = place[v];
  }
  const double slack = roundingSlack(largestCoordinate(vertices));
  Pieces split = eachEdge(pieces.start.size() - 1, [&](std::uint32_t e, std::vector<DirectedEdge>& piece,
                                                  std::vector<std::pair<double, std::uint32_t>>& on) {
    const auto& [t, u] = s.topo.triangleOf[e];
    const std::uint32_t f = patchOf(s, t), g = patchOf(s, u);
    for (std::uint32_t p = pieces.start[e]; p < pieces.start[e + 1]; ++p) {
      const std::uint32_t a = place[pieces.piece[p][0]], b = place[pieces.piece[p][1]];
      on.clear();
      if (f != g && (cutPatch[f] || cutPatch[g])) {
        const Vec3 from = vertices[a], d = vertices[b] - from;
        const double dd = dot(d, d);
        const auto along = [&](std::uint32_t v) { return dot(vertices[v] - from, d) / dd; };
        const auto onPiece = [&](std::uint32_t v) {
          const Vec3 off = cross(vertices[v] - from, d);
          const double t = along(v);
          return t >= 0 && t <= 1 && off.x == 0 && off.y == 0 && off.z == 0;
        };
        const auto inside = [&](std::uint32_t v) {
          return !withinRounding(vertices[v], from, slack) && !withinRounding(vertices[v], vertices[b], slack);
        };
        for (const std::uint32_t patch : {f, g}) {
          for (std::uint32_t i = start[patch]; dd > 0 && i < start[patch + 1]; i += 2) {
            if (!onPiece(ends[i]) || !onPiece(ends[i + 1])) continue;
            // A cut run the same way as the piece (as its patch runs it) bounds no strip with it.
            const bool forward = along(ends[i + 1]) > along(ends[i]);
            if (forward == (patch == f)) continue;
            for (std::uint32_t v : {ends[i], ends[i + 1]}) {
              if (inside(v)) on.push_back({along(v), v});
            }
          }
        }
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end(),
                             [](const auto& x, const auto& y) { return x.second == y.second; }),
                 on.end());
      }
      std::uint32_t at = a;
      for (const auto& [along, v] : on) {
        piece.push_back({at, v});
        at = v;
      }
      piece.push_back({at, b});
    }
  });
  for (std::size_t e = 0; e + 1 < pieces.start.size(); ++e) {
    if (split.start[e + 1] - split.start[e] == pieces.start[e + 1] - pieces.start[e]) continue;
    for (const std::uint32_t t : s.topo.triangleOf[e]) cutPatch[patchOf(s, t)] = true;
  }
  pieces = std::move(split);
}

// Cut patches are triangulated side by side, in jobs of this many.
constexpr std::size_t kPatchesPerJob = 8;

// A side's share of the result, and the corners of its new triangles that may pass through others.
struct Share {
  Mesh mesh;
  std::vector<Vec3> unsure;
};

// The side's share of the result: cut patches triangulated again from their kept edge pieces and segments,
// the other triangles kept whole or dropped. The corners of the new triangles of folded patches, and of those
// lower than `sliver`, are unsure.
Share assemble(const Side& s, const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& place,
               std::vector<Segment> segments, const std::vector<bool>& cut, double sliver) {
  Pieces pieces = cutEdges(s);
  const auto np = static_cast<std::uint32_t>(s.patches.face.size());
  const auto emit = [&](Triangle t, std::uint32_t patch, Mesh& out) {
    for (std::uint32_t& v : t) v = place[v];
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) return;
    if (s.rule.orientation < 0) std::swap(t[1], t[2]);
    out.triangles.push_back(t);
    out.face.push_back(s.faceBase + s.patches.face[patch]);
  };
  std::vector<bool> cutPatch(np, false);
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    if (cut[t]) cutPatch[patchOf(s, t)] = true;
  }
  splitAtSegmentEnds(s, vertices, place, segments, cutPatch, pieces);
  Share share;
  const auto append = [](Share& to, const Share& part) {
    to.mesh.triangles.insert(to.mesh.triangles.end(), part.mesh.triangles.begin(), part.mesh.triangles.end());
    to.mesh.face.insert(to.mesh.face.end(), part.mesh.face.begin(), part.mesh.face.end());
    to.unsure.insert(to.unsure.end(), part.unsure.begin(), part.unsure.end());
  };
  std::vector<std::uint32_t> byPatch(np + 1, 0), triangles(s.mesh.triangles.size());
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    const std::uint32_t f = patchOf(s, t);
    if (cutPatch[f]) {
      ++byPatch[f + 1];
    } else if (s.rule.keeps(s.winding[s.mesh.triangles[t][0]])) {
      const Triangle& tri = s.mesh.triangles[t];
      emit({s.vertexBase + tri[0], s.vertexBase + tri[1], s.vertexBase + tri[2]}, f, share.mesh);
    }
  }
  std::partial_sum(byPatch.begin(), byPatch.end(), byPatch.begin());
  std::vector<std::uint32_t> fill(byPatch.begin(), byPatch.end() - 1);
  for (std::uint32_t t = 0; t < s.mesh.triangles.size(); ++t) {
    if (cutPatch[patchOf(s, t)]) triangles[fill[patchOf(s, t)]++] = t;
  }
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& x, const Segment& y) { return x.patch < y.patch; });
  std::vector<std::uint32_t> cutPatches;
  for (std::uint32_t f = 0; f < np; ++f) {
    if (cutPatch[f]) cutPatches.push_back(f);
  }
  // Each job's patches in order, put together in the order of the jobs.
  std::vector<Share> parts((cutPatches.size() + kPatchesPerJob - 1) / kPatchesPerJob);
  forEachRange(cutPatches.size(), kPatchesPerJob, [&](std::size_t from, std::size_t to) {
    Share& part = parts[from / kPatchesPerJob];
    std::vector<DirectedEdge> edges;
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t f = cutPatches[i];
      edges.clear();
      Vec3 normal{};
      for (std::uint32_t j = byPatch[f]; j < byPatch[f + 1]; ++j) {
        const std::uint32_t t = triangles[j];
        normal = normal + s.topo.faceNormal[t];
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t e = s.topo.sides[t][k];
          const auto& on = s.topo.triangleOf[e];
          if (patchOf(s, on[0] == t ? on[1] : on[0]) == f) continue;
          for (std::uint32_t p = pieces.start[e]; p < pieces.start[e + 1]; ++p) {
            const DirectedEdge piece = pieces.piece[p];
            edges.push_back(s.topo.runs[t][k] > 0 ? piece : DirectedEdge{piece[1], piece[0]});
          }
        }
      }
      const auto segment = std::lower_bound(segments.begin(), segments.end(), f,
                                            [](const Segment& g, std::uint32_t patch) { return g.patch < patch; });
      for (auto g = segment; g != segments.end() && g->patch == f; ++g) edges.push_back(g->edge);
      for (DirectedEdge& e : edges) e = {place[e[0]], place[e[1]]};
      dropEmpty(edges);
      const std::size_t first = part.mesh.triangles.size();
      for (const Triangle& t : clipSpikes(vertices, edges)) emit(t, f, part.mesh);
      if (!edges.empty()) {
        for (const Triangle& t : triangulateFace(vertices, edges, normal)) emit(t, f, part.mesh);
      }
      for (std::size_t t = first; t < part.mesh.triangles.size(); ++t) {
        const Triangle& tri = part.mesh.triangles[t];
        if (!s.patches.folded[f] && !(heightIn(vertices, tri) < sliver)) continue;
        for (std::uint32_t v : tri) part.unsure.push_back(vertices[v]);
      }
    }
  });
  for (Share& part : parts) append(share, part);
  return share;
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

// Where the boolean works: per axis, the operands' coordinate nearest to 0 where all of them lie on one side
// of 0 within a factor of 2 of it (so that every coordinate less it is exact, and comes back exactly), 0
// elsewhere. Far from the origin every tolerance then follows the model's size, not its place.
Vec3 frameOrigin(const Mesh& a, const Mesh& b) {
  if (a.vertices.empty() || b.vertices.empty()) return {0, 0, 0};
  Box3 all = boxOf(a.vertices.front(), a.vertices.front());
  for (const Mesh* m : {&a, &b}) {
    for (const Vec3& p : m->vertices) all = merged(all, boxOf(p, p));
  }
  const auto axis = [](double lo, double hi) {
    if (lo > 0 && hi <= 2 * lo) return lo;
    if (hi < 0 && lo >= 2 * hi) return hi;
    return 0.0;
  };
  return {axis(all.min.x, all.max.x), axis(all.min.y, all.max.y), axis(all.min.z, all.max.z)};
}

Mesh moved(const Mesh& m, Vec3 by) {
  Mesh out = m;
  for (Vec3& p : out.vertices) p = p + by;
  return out;
}

double toleranceOf(const Mesh& a, const Mesh& b) {
  return 1e-9 * std::max(largestCoordinate(a.vertices), largestCoordinate(b.vertices));
}

// The diagonal of the box round both operands (0 for none).
double diagonalOf(const Mesh& a, const Mesh& b) {
  if (a.vertices.empty() && b.vertices.empty()) return 0;
  const Vec3 start = a.vertices.empty() ? b.vertices.front() : a.vertices.front();
  Box3 all = boxOf(start, start);
  for (const Mesh* m : {&a, &b}) {
    for (const Vec3& p : m->vertices) all = merged(all, boxOf(p, p));
  }
  return length(all.max - all.min);
}

// One way of making the result, and whether a triangle of no area is left in it.
struct Made {
  Mesh mesh;
  bool flat;
  bool closed;  // known to be closed and manifold (where false, it may be all the same)
  // Where it may pass through itself: at crossing points rounding may have moved along their edges, at the
  // triangles of cut patches folded onto themselves, at new triangles so low that the last digits of their
  // corners tilt them, and at the corners of the triangles clean-up mended.
  std::vector<Vec3> changed;
};

Made applyInFrame(const Mesh& first, const Mesh& given, Op op, double sliver, bool apartAtFolds = false) {
  const double slack = roundingSlack(std::max(largestCoordinate(first.vertices), largestCoordinate(given.vertices)));
  // Where both operands are; moving corners by rounding onto the first's leaves it as it is (it is grown by more).
  const Box3 both = common(first, given);
  Mesh snapped;
  for (const auto& [v, corner] : cornersWithinRounding(first.vertices, given.vertices, both, slack)) {
    if (snapped.vertices.empty()) snapped = given;
    snapped.vertices[v] = corner;
  }
  const Mesh& second = snapped.vertices.empty() ? given : snapped;
  // Each operand's own work beside the other's.
  Topology ta, tb;
  forEachIndex(2, [&](std::size_t i) { (i == 0 ? ta : tb) = topologyOf(i == 0 ? first : second); });
  const Found found = findCrossings(first, ta, second, tb, op == Op::Union, slack);
  const Intersections& x = found.crossings;
  const auto na = static_cast<std::uint32_t>(first.vertices.size());
  const auto nb = static_cast<std::uint32_t>(second.vertices.size());
  const auto nxa = static_cast<std::uint32_t>(x.edgesOfFirst.size());
  Patches pa, pb;
  forEachIndex(2, [&](std::size_t i) {
    (i == 0 ? pa : pb) = i == 0 ? patchesOf(first, ta, apartAtFolds) : patchesOf(second, tb, apartAtFolds);
  });
  const Side a{first, ta, x.edgesOfFirst, found.edgeOfFirst, x.windingOfFirst, pa, ruleOf(op, true), 0, na + nb, 0};
  const Side b{second, tb, x.edgesOfSecond, found.edgeOfSecond, x.windingOfSecond, pb, ruleOf(op, false), na,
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
  const std::vector<std::uint32_t> place = firstAtPlace(out.vertices, both, na, na + nb);
  std::vector<Vec3> changed = found.unsure;
  // Both sides at once, the first's share first.
  Share shares[2];
  forEachIndex(2, [&](std::size_t i) {
    shares[i] = i == 0 ? assemble(a, out.vertices, place, std::move(segmentsA), cutA, sliver)
                       : assemble(b, out.vertices, place, std::move(segmentsB), cutB, sliver);
  });
  for (const Share& share : shares) {
    out.triangles.insert(out.triangles.end(), share.mesh.triangles.begin(), share.mesh.triangles.end());
    out.face.insert(out.face.end(), share.mesh.face.begin(), share.mesh.face.end());
    changed.insert(changed.end(), share.unsure.begin(), share.unsure.end());
  }
  dropCancelling(out, both);
  splitTouching(out, place, na + nb);
  bool closed = isClosedManifold(out);
  if (!closed) {
    // Parts may touch where no crossing or shared corner says so (faces triangulated alike from both
    // sides): every vertex is looked at.
    std::vector<std::uint32_t> itself(out.vertices.size());
    std::iota(itself.begin(), itself.end(), 0u);
    splitTouching(out, itself, 0);
  }
  dropUnusedVertices(out.vertices, out.triangles);
  std::vector<Vec3> mended;
  const bool flat = removeDegenerates(out, toleranceOf(first, given), false, 0, mended);
  changed.insert(changed.end(), mended.begin(), mended.end());
  // With no triangle to mend, the clean-up leaves the mesh as it is.
  closed = closed && mended.empty();
  return {std::move(out), flat, closed, std::move(changed)};
}

// Where a result made in the boolean's frame goes: moved back by `origin`, and cleaned there of the triangles
// of no area that the way back or the reply's float32 leave, judged against the operands' box diagonal.
struct Reply {
  Vec3 origin;
  double diagonal;
};

// Makes `made` the result as the reply carries it; it is flat also where a triangle of no area in doubles
// is left.
void finish(Made& made, const Reply& reply) {
  Mesh& out = made.mesh;
  if (reply.origin.x != 0 || reply.origin.y != 0 || reply.origin.z != 0) {
    out = moved(out, reply.origin);
    for (Vec3& p : made.changed) p = p + reply.origin;
  }
  const double epsilon = 1e-9 * reply.diagonal;
  if (removeDegenerates(out, epsilon, true, 0, made.changed) && !made.flat) made.flat = holdsFlat(out, epsilon);
}

// How deep a finished result may pass through itself: 1e-9 of the operands' box diagonal, and no less than
// the rounding of its farthest corner.
double crossingTolerance(const Mesh& result, const Reply& reply) {
  return 1e-9 * reply.diagonal + std::ldexp(largestCoordinate(result.vertices), -52);
}

// How low a new triangle must be to be checked for passing through others: its plane, tilted by a few units in
// the last place of its farthest corner where the reply has it, may swing by the crossing tolerance across
// the operands' box.
double sliverHeight(const Mesh& first, const Mesh& second, const Reply& reply) {
  const Vec3 o = reply.origin;
  const double farthest = std::max(largestCoordinate(first.vertices), largestCoordinate(second.vertices)) +
                          std::max({std::abs(o.x), std::abs(o.y), std::abs(o.z)});
  return std::ldexp(farthest, -50) / 1e-9;
}

// The result, closed whenever one of the ways tried closes it: as given; with patches folded onto themselves
// cut apart at their folds; for a union or intersection with the operands the other way round (the other one
// grown or shrunk); with the second moved by a hundredth, a tenth and then half of the tolerance, so that ties
// rounding decided badly fall apart, either way round. A closed result still holding a triangle of no area,
// before or after it is finished for the reply, or passing through itself (as rounding in near ties or clean-up
// may leave it) is kept only where no other way gives one without. The result comes finished.
Mesh closedResult(const Mesh& first, const Mesh& second, Op op, const Reply& reply) {
  const double sliver = sliverHeight(first, second, reply);
  Made given = applyInFrame(first, second, op, sliver);
  std::optional<Mesh> closed;
  // Whether `made` is the result, finished if it is closed; the first closed one is kept, in case none is
  // also sound.
  const auto done = [&](Made& made) {
    if (!made.closed && !isClosedManifold(made.mesh)) return false;
    finish(made, reply);
    if (!made.flat && !crossesItself(made.mesh, std::move(made.changed), crossingTolerance(made.mesh, reply)))
      return true;
    if (!closed) closed = std::move(made.mesh);
    return false;
  };
  if (done(given)) return std::move(given.mesh);
  // An operand touching itself face to face may have a face folded onto itself, whose outline crosses itself.
  Made unfolded = applyInFrame(first, second, op, sliver, true);
  if (done(unfolded)) return std::move(unfolded.mesh);
  // The operands the other way round, the first moved by `by`.
  const auto swapped = [&](Vec3 by) {
    Made result = applyInFrame(second, moved(first, by), op, sliver);
    // Face numbers as if the first had come first.
    const std::uint32_t ofFirst = faceCount(first), ofSecond = faceCount(second);
    for (std::uint32_t& f : result.mesh.face) f = f < ofSecond ? f + ofFirst : f - ofSecond;
    return result;
  };
  if (op != Op::Difference) {
    Made result = swapped({0, 0, 0});
    if (done(result)) return std::move(result.mesh);
  }
  for (const double fraction : {0.01, 0.1, 0.5}) {
    const double step = fraction * toleranceOf(first, second);
    for (const Vec3 direction : {Vec3{0.5774, 0.5773, 0.5771}, Vec3{-0.4472, 0.7746, -0.4472}}) {
      Made perturbed = applyInFrame(first, moved(second, step * direction), op, sliver);
      if (done(perturbed)) return std::move(perturbed.mesh);
      if (op == Op::Difference) continue;
      perturbed = swapped(step * direction);
      if (done(perturbed)) return std::move(perturbed.mesh);
    }
  }
  if (closed) return std::move(*closed);
  // Not closed, so not finished yet.
  finish(given, reply);
  return std::move(given.mesh);
}

}  // namespace

Mesh apply(const Mesh& first, const Mesh& second, Op op) {
  const Vec3 origin = frameOrigin(first, second);
  const Reply reply{origin, diagonalOf(first, second)};
  if (origin.x == 0 && origin.y == 0 && origin.z == 0) return closedResult(first, second, op, reply);
  const Vec3 back{-origin.x, -origin.y, -origin.z};
  return closedResult(moved(first, back), moved(second, back), op, reply);
}

}  // namespace kernel::boolean
