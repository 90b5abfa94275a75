// The segments along which the operands' triangles cross, directed for the faces that keep them.
#include <algorithm>

#include "kernel/boolean/assembly.h"

namespace kernel::boolean {
namespace {

// A crossing point of a pair of triangles, and whether the face's new edge starts (+1) or ends (-1) there.
struct End {
  std::uint32_t vertex;
  int start;
  // Place along the line common to the two planes, in units of that line's unnormalised direction:
  // good for ordering within one pair of triangles only.
  double position;
};

// Sorts the ends along the line and joins the k-th start to the k-th end: starts at 1 and 4 with
// ends at 2 and 6 give 1 to 2 and 4 to 6. Ends left without a partner give no segment.
void pairEnds(std::vector<End>& ends, std::uint32_t patch, std::vector<Segment>& out) {
  std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
    return a.position != b.position ? a.position < b.position : a.vertex < b.vertex;
  });
  std::size_t s = 0, e = 0;
  while (true) {
    while (s < ends.size() && ends[s].start != 1) ++s;
    while (e < ends.size() && ends[e].start != -1) ++e;
    if (s == ends.size() || e == ends.size()) break;
    out.push_back({patch, {ends[s++].vertex, ends[e++].vertex}});
  }
}

}  // namespace

// Gathers the crossings by pair of triangles, then turns each pair's crossings into directed
// segments appended to `ofA` and `ofB`. The caller must have sized `cutA` and `cutB` to the
// triangle counts, as they are written by index.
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
    for (std::uint32_t t : a.topo.triangleOf[a.edgeOf[i]]) {
      // One number stands for the pair: with nb = 10, triangles 3 and 7 give 37, and 37 / 10 and
      // 37 % 10 give them back. nb is 64 bits wide so that the product is too.
      entries.push_back({t * nb + a.crossings[i].triangle, i, true});
    }
  }
  for (std::uint32_t i = 0; i < b.crossings.size(); ++i) {
    for (std::uint32_t t : b.topo.triangleOf[b.edgeOf[i]]) {
      entries.push_back({b.crossings[i].triangle * nb + t, i, false});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.pair != y.pair ? x.pair < y.pair : x.ofFirst != y.ofFirst ? x.ofFirst : x.crossing < y.crossing;
  });
  const bool insideA = a.rule.keepsInside(), insideB = b.rule.keepsInside();
  // An operand whose rule passes neither test gets no segments, though its crossed triangles are
  // still marked as cut.
  const bool segmentsA = insideA || (a.rule.keeps(0) && !a.rule.keeps(1));
  const bool segmentsB = insideB || (b.rule.keeps(0) && !b.rule.keeps(1));
  std::vector<End> endsA, endsB;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i;
    while (j < entries.size() && entries[j].pair == entries[i].pair) ++j;
    const auto ta = static_cast<std::uint32_t>(entries[i].pair / nb);
    const auto tb = static_cast<std::uint32_t>(entries[i].pair % nb);
    cutA[ta] = cutB[tb] = true;
    // Both operands' ends are measured along this one direction, so the two lists order the shared
    // points alike.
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
    if (segmentsA) pairEnds(endsA, patchOf(a, ta), ofA);
    if (segmentsB) pairEnds(endsB, patchOf(b, tb), ofB);
    i = j;
  }
}

// Drops crossings where a cut merely passes over an edge inside one patch, merging the two
// segments that meet there. The crossings of b must be numbered straight after those of a, since
// one index x runs over both.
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
        // Vertices numbered below the first crossing are no candidates for removal and have no
        // slot here.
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
    return patchOf(s, on[0]) == patchOf(s, on[1]);
  };
  const auto single = [&](const Ends& ends, const std::vector<Segment>& segments, std::size_t x) {
    // Two segment ends in total, one arriving and one leaving, rule out a branching point, where
    // `in` and `out` hold just the last segment seen.
    return ends.count[x] == 2 && ends.in[x] != kNone && ends.out[x] != kNone &&
           segments[ends.in[x]].patch == segments[ends.out[x]].patch;
  };
  std::vector<bool> gone(ofA.size() + ofB.size(), false);
  const auto join = [&](Ends& ends, std::vector<Segment>& segments, std::size_t x, std::size_t base) {
    const std::uint32_t into = ends.in[x], from = ends.out[x];
    const std::uint32_t next = segments[from].edge[1];
    segments[into].edge[1] = next;
    gone[base + from] = true;
    // The lengthened segment now arrives at `next`, so a later join there must extend it and not
    // the dropped one: 10 to 11 and 11 to 12 become 10 to 12. Its start is unchanged, so `out`
    // still holds.
    if (next >= first && ends.in[next - first] == from) ends.in[next - first] = into;
  };
  for (std::size_t x = 0; x < n; ++x) {
    const bool ofFirst = x < a.crossings.size();
    const bool straight = ofFirst ? inside(a, static_cast<std::uint32_t>(x))
                                  : inside(b, static_cast<std::uint32_t>(x - a.crossings.size()));
    // Both operands must be able to drop the point, or one would keep a vertex on the cut that the
    // other lacks.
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
  // `ofB` goes first because its place in `gone` begins at the old size of `ofA`, which the next
  // call shrinks.
  keep(ofB, ofA.size());
  keep(ofA, 0);
}

}  // namespace kernel::boolean
