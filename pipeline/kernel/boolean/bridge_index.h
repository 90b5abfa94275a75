#pragma once
// The corners and sides of an outline that a face's holes are bridged into, in a grid over the face, so that
// each bridge looks only near its hole instead of round the whole outline. Where several tie, the one met
// first going round the outline from its first node wins, as a walk round it would find.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/boolean/face_rings.h"

namespace kernel::boolean::face {

class BridgeIndex {
 public:
  // Over the ring through `first`, in cells of about two of `expected` corners within the box lo..hi (points
  // outside it go into its border cells).
  BridgeIndex(const std::vector<Node>& nodes, std::int32_t first, Point lo, Point hi, std::size_t expected);

  // The corners after `before` round to `last` (included), new in the ring, and the sides leaving `before`
  // to `last`, new or changed.
  void add(std::int32_t before, std::int32_t last);

  // The corners at exactly p, in the ring's order.
  std::vector<std::int32_t> cornersAt(Point p) const;

  // The corners within the box lo..hi (and maybe some more near it).
  std::vector<std::int32_t> cornersNear(Point lo, Point hi) const;

  // The first side (a to its next) that the ray from p along +x meets, running up (a's y at or below p's,
  // the next's at or above, not level), where it meets it at or beyond p; -1 where none does.
  std::int32_t firstSideRightOf(Point p, double& x) const;

  // The corners given in the ring's order, each once.
  void sortAlong(std::vector<std::int32_t>& corners) const;

  // Of the corners given (at least one), the first in the ring's order.
  std::int32_t firstAlong(std::vector<std::int32_t> corners) const;

 private:
  std::uint32_t column(double x) const;
  std::uint32_t row(double y) const;
  void relabel();
  void label(std::int32_t before, std::int32_t last);
  void addCorner(std::int32_t i);
  void addSide(std::int32_t a);

  struct Entry {
    std::int32_t from, to, next;  // a side from corner to corner, and the next entry in its cell
  };
  const std::vector<Node>& nodes_;
  std::int32_t first_;
  std::uint32_t columns_ = 1, rows_ = 1;
  Point lo_;
  double per_x_ = 0, per_y_ = 0;  // cells per unit of length
  std::vector<std::int32_t> corner_head_, corner_next_;  // per cell the first corner, per node the next
  std::vector<std::int32_t> side_head_;                  // per cell its first entry
  std::vector<Entry> sides_;
  // Per corner, a number rising along the ring from `first_`.
  std::vector<std::uint64_t> label_;
};

}  // namespace kernel::boolean::face
