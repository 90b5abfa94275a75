/*
 * Sorts the corners and sides of a ring of linked nodes into a uniform grid and answers point, box
 * and ray queries from the cells they touch. Each cell heads a chain of indices ending in -1, and
 * labels rising along the ring settle ties. The constructor files the whole ring; once new nodes
 * are spliced in, `add` must run before the next query, since it labels and files them. Replaced
 * sides stay in their chains and are skipped when read. The nodes are held by reference, so they
 * must outlive the index.
 */
#include "kernel/boolean/bridge_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kernel::boolean::face {

BridgeIndex::BridgeIndex(const std::vector<Node>& nodes, std::int32_t first, Point lo, Point hi,
                         std::size_t expected)
    : nodes_(nodes), first_(first), lo_(lo) {
  // Cells come out roughly square: 200 expected corners in a box 20 by 5 give 100 cells, sqrt(100
  // * 20 / 5) = 20 columns and 5 rows. A box without height becomes a single row, one without
  // width a single column.
  const double width = hi.x - lo.x, height = hi.y - lo.y, cells = std::max(1.0, expected / 2.0);
  const double across = width > 0 && height > 0 ? std::sqrt(cells * width / height) : width > 0 ? cells : 1;
  columns_ = static_cast<std::uint32_t>(std::clamp(std::round(across), 1.0, cells));
  rows_ = static_cast<std::uint32_t>(std::clamp(std::round(cells / columns_), 1.0, cells));
  per_x_ = width > 0 ? columns_ / width : 0;
  per_y_ = height > 0 ? rows_ / height : 0;
  corner_head_.assign(std::size_t{columns_} * rows_, -1);
  side_head_.assign(corner_head_.size(), -1);
  corner_next_.assign(nodes_.size(), -1);
  std::int32_t i = first;
  do {
    addCorner(i);
    addSide(i);
    i = nodes_[i].next;
  } while (i != first);
  relabel();
}

void BridgeIndex::relabel() {
  label_.resize(nodes_.size());
  std::uint64_t count = 0;
  std::int32_t i = first_;
  do {
    ++count;
    i = nodes_[i].next;
  } while (i != first_);
  // Dividing by count + 1 leaves a gap after the last corner too: three corners get one, two and
  // three quarters of the range.
  const std::uint64_t step = std::numeric_limits<std::uint64_t>::max() / (count + 1);
  std::uint64_t at = 0;
  do {
    label_[i] = at += step;
    i = nodes_[i].next;
  } while (i != first_);
}

// The new corners share the gap between the labels of the corners either side of them evenly; where it is too
// small, the whole ring is labelled anew.
void BridgeIndex::label(std::int32_t before, std::int32_t last) {
  label_.resize(nodes_.size());
  std::uint64_t count = 0;
  for (std::int32_t i = before; i != last; i = nodes_[i].next) ++count;
  const std::int32_t after = nodes_[last].next;
  const std::uint64_t low = label_[before];
  // When the new corners end the ring, `after` is the first node, whose label is the lowest; the
  // top of the range bounds them instead.
  const std::uint64_t high = after == first_ ? std::numeric_limits<std::uint64_t>::max() : label_[after];
  // Three new corners between labels 100 and 200 get 125, 150 and 175. A step of 0 would give them
  // equal labels and lose their order.
  const std::uint64_t step = (high - low) / (count + 1);
  if (step == 0) return relabel();
  std::uint64_t at = low;
  for (std::int32_t i = before; i != last;) {
    i = nodes_[i].next;
    label_[i] = at += step;
  }
}

// Clamped before the cast, as converting a negative double to unsigned is undefined.
std::uint32_t BridgeIndex::column(double x) const {
  return static_cast<std::uint32_t>(std::clamp((x - lo_.x) * per_x_, 0.0, columns_ - 1.0));
}

std::uint32_t BridgeIndex::row(double y) const {
  return static_cast<std::uint32_t>(std::clamp((y - lo_.y) * per_y_, 0.0, rows_ - 1.0));
}

void BridgeIndex::add(std::int32_t before, std::int32_t last) {
  label(before, last);
  if (corner_next_.size() < nodes_.size()) corner_next_.resize(nodes_.size(), -1);
  // The side leaving `before` now ends at a new corner, so it needs a fresh entry.
  addSide(before);
  for (std::int32_t i = before; i != last;) {
    i = nodes_[i].next;
    addCorner(i);
    addSide(i);
  }
}

// A node has one link, so it may be filed only once: a second time could tie its chain into a
// loop.
void BridgeIndex::addCorner(std::int32_t i) {
  const std::uint32_t cell = row(nodes_[i].p.y) * columns_ + column(nodes_[i].p.x);
  corner_next_[i] = corner_head_[cell];
  corner_head_[cell] = i;
}

// In every cell the side passes through: per row, the columns its part in that row (and a quarter of a row
// either way) spans, and one more either way, so that rounding cannot leave out a cell it meets.
void BridgeIndex::addSide(std::int32_t a) {
  const std::int32_t b = nodes_[a].next;
  const Point pa = nodes_[a].p, pb = nodes_[b].p;
  const double y_lo = std::min(pa.y, pb.y), y_hi = std::max(pa.y, pb.y);
  const std::uint32_t first_row = row(y_lo), last_row = row(y_hi);
  const double cell_width = per_x_ > 0 ? 1 / per_x_ : 0;
  for (std::uint32_t r = first_row; r <= last_row; ++r) {
    double x_lo = std::min(pa.x, pb.x), x_hi = std::max(pa.x, pb.x);
    // A side within one row skips the interpolation, so a level side never divides by zero.
    if (first_row != last_row) {
      // With rows 2 high from 0, row 3 spans 6 to 8 and is widened to 5.5 to 8.5, cut to the
      // side's own ends.
      const double from = r == first_row ? y_lo : std::max(y_lo, lo_.y + (r - 0.25) / per_y_);
      const double to = r == last_row ? y_hi : std::min(y_hi, lo_.y + (r + 1.25) / per_y_);
      const auto at = [&](double y) { return pa.x + (y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y); };
      x_lo = std::min(at(from), at(to)) - cell_width;
      x_hi = std::max(at(from), at(to)) + cell_width;
    }
    for (std::uint32_t c = column(x_lo), end = column(x_hi); c <= end; ++c) {
      const std::uint32_t cell = r * columns_ + c;
      sides_.push_back({a, b, side_head_[cell]});
      side_head_[cell] = static_cast<std::int32_t>(sides_.size() - 1);
    }
  }
}

std::vector<std::int32_t> BridgeIndex::cornersAt(Point p) const {
  std::vector<std::int32_t> found;
  // Equal points fall in the same cell, so one chain holds them all.
  for (std::int32_t i = corner_head_[row(p.y) * columns_ + column(p.x)]; i >= 0; i = corner_next_[i]) {
    if (nodes_[i].p == p) found.push_back(i);
  }
  sortAlong(found);
  return found;
}

std::vector<std::int32_t> BridgeIndex::cornersNear(Point lo, Point hi) const {
  std::vector<std::int32_t> found;
  const std::uint32_t x_end = column(hi.x), y_end = row(hi.y);
  for (std::uint32_t y = row(lo.y); y <= y_end; ++y) {
    for (std::uint32_t x = column(lo.x); x <= x_end; ++x) {
      for (std::int32_t i = corner_head_[y * columns_ + x]; i >= 0; i = corner_next_[i]) found.push_back(i);
    }
  }
  return found;
}

// A side the ray meets at x lies in the cell of x in p's row: once the cells scanned reach the nearest x
// found, none further on can be nearer.
std::int32_t BridgeIndex::firstSideRightOf(Point p, double& x) const {
  x = std::numeric_limits<double>::infinity();
  std::vector<std::int32_t> nearest;
  const std::uint32_t r = row(p.y);
  for (std::uint32_t c = column(p.x); c < columns_; ++c) {
    for (std::int32_t e = side_head_[r * columns_ + c]; e >= 0; e = sides_[e].next) {
      const Entry& side = sides_[e];
      if (nodes_[side.from].next != side.to) continue;  // split since
      const Point pa = nodes_[side.from].p, pb = nodes_[side.to].p;
      if (!(pa.y <= p.y && p.y <= pb.y && pa.y != pb.y)) continue;
      const double at = pa.x + (p.y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y);
      if (at < p.x || at > x) continue;
      // Hits at 7, 5 and 5 leave just the two at 5, whose tie the labels settle.
      if (at < x) nearest.clear();
      x = at;
      nearest.push_back(side.from);
    }
    // A side listed here may be met columns further on: found from column 2 with x in column 5, it
    // still leaves columns 3 to 5 to read.
    if (!nearest.empty() && c >= column(x)) break;
  }
  return nearest.empty() ? -1 : firstAlong(nearest);
}

void BridgeIndex::sortAlong(std::vector<std::int32_t>& corners) const {
  // Sorted by index first so that repeats lie together for `unique`: a side filed in several cells
  // can be found more than once.
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  std::sort(corners.begin(), corners.end(), [&](std::int32_t a, std::int32_t b) { return label_[a] < label_[b]; });
}

std::int32_t BridgeIndex::firstAlong(std::vector<std::int32_t> corners) const {
  sortAlong(corners);
  return corners.front();
}

}  // namespace kernel::boolean::face
