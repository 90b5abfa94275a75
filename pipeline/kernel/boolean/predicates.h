#pragma once
// The elementary predicates between the two operands, projected along z. Every one is a single function of
// the input doubles, and every higher one is a sum of lower ones, so that their answers agree with one
// another however the arithmetic rounds. Ties between a value of the first operand and one of the second
// are broken by moving the first operand's vertices an infinitesimal along their normals (outwards when
// grown), its edges and faces following them, and what that leaves tied by moving the whole first operand by
// smaller infinitesimals along x, then y, then z.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/boolean/topology.h"

namespace kernel::boolean {

// What the tests of one edge against many triangles of the other operand share: the rays between the edge and
// each side and corner of them, and how the edge's shadow crosses each side's, each found once. One for each
// thread, holding one edge at a time.
class EdgeMemo {
 public:
  // Forgets the last edge; the next one is tested against at most `triangles` triangles.
  void start(std::size_t triangles);

 private:
  friend class Predicates;
  struct Side {
    int x0, x1;        // for a side of the first operand: where the tested edge's ends lie against it along x
    int from0, from1;  // the rays from the tested edge's ends to the side, or from the side's ends to the edge
    int crossing;      // how the shadows cross, once asked for
    signed char above;  // whether the second's edge passes above the first's there: -1 until asked
    bool crossed;       // whether `crossing` is known
  };
  // The entry kept for `key` (an edge's or a vertex's number), and whether it is new.
  std::pair<Side*, bool> side(std::uint32_t key);
  std::pair<int*, bool> corner(std::uint32_t key);

  std::vector<std::uint32_t> sideKeys_, cornerKeys_;
  std::vector<Side> sides_;
  std::vector<int> corners_;
  std::uint32_t mask_ = 0;
};

class Predicates {
 public:
  Predicates(const Mesh& first, const Topology& firstTopology, const Mesh& second, const Topology& secondTopology,
             bool growFirst);

  // The +y ray from vertex v of one operand meets edge e of the other: +1 where e runs towards -x, -1
  // towards +x, 0 when it misses.
  int rayToEdgeOfSecond(std::uint32_t v, std::uint32_t e) const;
  int rayToEdgeOfFirst(std::uint32_t v, std::uint32_t e) const;
  // The +z ray from vertex v meets triangle t of the other operand: +1 where t faces up, -1 down.
  int rayToTriangleOfSecond(std::uint32_t v, std::uint32_t t) const;
  int rayToTriangleOfFirst(std::uint32_t v, std::uint32_t t) const;

  // Edge e of the first operand crosses each of the triangles of the second: the change of e's winding
  // number about the second, running from e[0] to e[1] (0 where it does not cross), in `changes` in the order
  // of the triangles. And the other way round.
  void edgeOfFirstThrough(std::uint32_t e, const std::vector<std::uint32_t>& triangles, EdgeMemo& memo,
                          std::vector<int>& changes) const;
  void edgeOfSecondThrough(std::uint32_t e, const std::vector<std::uint32_t>& triangles, EdgeMemo& memo,
                           std::vector<int>& changes) const;

 private:
  // The rays from the corners of t to its sides, given: `rays[k]` from v to side k.
  int rayToTriangleOfSecond(std::uint32_t v, std::uint32_t t, const std::array<int, 3>& rays) const;
  int rayToTriangleOfFirst(std::uint32_t v, std::uint32_t t, const std::array<int, 3>& rays) const;
  // The ray from v to edge e of the first, given x = xOfFirstEdge(v, e).
  int rayToEdgeOfFirst(std::uint32_t v, std::uint32_t e, int x) const;
  // Whether edge f (second) passes above edge e (first) where their shadows cross.
  bool secondAbove(std::uint32_t e, std::uint32_t f) const;
  bool collinearSecondAbove(std::uint32_t e, std::uint32_t f) const;
  int xOfFirstEdge(std::uint32_t v, std::uint32_t e) const;
  Vec3 vertexShift(std::uint32_t v) const { return shift_ * topoA_.vertexNormal[v]; }
  // The move of the point at fraction f along edge e of the first operand.
  Vec3 edgeShift(std::uint32_t e, double f) const;

  const Mesh& a_;
  const Topology& topoA_;
  const Mesh& b_;
  const Topology& topoB_;
  double shift_;  // +1 when the first operand grows, -1 when it shrinks
};

}  // namespace kernel::boolean
