#include "kernel/boolean/broad_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernel/boolean/vec3.h"
#include "kernel/parallel.h"

namespace kernel::boolean {

BoxTree::BoxTree(const std::vector<Box3>& boxes, const Box3& within) {
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    if (meets(boxes[i], within)) items_.push_back(i);
  }
  if (items_.empty()) return;
  nodes_.resize(nodesFor(static_cast<std::uint32_t>(items_.size())));
  build(boxes, 0, 0, static_cast<std::uint32_t>(items_.size()), 1);
  boxes_.reserve(items_.size());
  for (std::uint32_t i : items_) boxes_.push_back(boxes[i]);
}

namespace {

constexpr std::uint32_t kLeaf = 16;
// Subtrees over more boxes than this are built side by side.
constexpr std::uint32_t kApart = 1 << 13;

// The nodes of trees over `count` and over count + 1 boxes: the halves of both are of the sizes h and h + 1.
std::pair<std::uint32_t, std::uint32_t> nodesForThisAndNext(std::uint32_t count) {
  if (count + 1 <= kLeaf) return {1, 1};
  const std::uint32_t h = count / 2;
  const std::pair<std::uint32_t, std::uint32_t> half = nodesForThisAndNext(h);
  const auto of = [&](std::uint32_t c) -> std::uint32_t {
    if (c <= kLeaf) return 1;
    return 1 + (c / 2 == h ? half.first : half.second) + (c - c / 2 == h ? half.first : half.second);
  };
  return {of(count), of(count + 1)};
}

}  // namespace

// The nodes of a tree over `count` boxes: as many for every subtree of that size.
std::uint32_t BoxTree::nodesFor(std::uint32_t count) { return nodesForThisAndNext(count).first; }

// A node's two children lie side by side at `free`, the left one's subtree after them, then the right one's:
// the places depend on the sizes alone, so that subtrees built side by side lay out as one after the other.
void BoxTree::build(const std::vector<Box3>& boxes, std::uint32_t node, std::uint32_t begin, std::uint32_t end,
                    std::uint32_t free) {
  Box3 box = boxes[items_[begin]];
  for (std::uint32_t i = begin + 1; i < end; ++i) box = merged(box, boxes[items_[i]]);
  nodes_[node].box = box;
  if (end - begin <= kLeaf) {
    nodes_[node].first = begin;
    nodes_[node].count = end - begin;
    return;
  }
  // Split at the median of the box centres along the side where the centres lie farthest apart: along the
  // box's longest side, long boxes that share their centre's height (a cylinder's walls) were never parted.
  // Ties go by number, so that every build splits alike.
  Vec3 low = boxes[items_[begin]].min + boxes[items_[begin]].max, high = low;
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    const Vec3 c = boxes[items_[i]].min + boxes[items_[i]].max;
    low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
    high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
  }
  const Vec3 spread = high - low;
  double Vec3::*axis = spread.x >= spread.y && spread.x >= spread.z ? &Vec3::x
                       : spread.y >= spread.z                        ? &Vec3::y
                                                                     : &Vec3::z;
  const auto centre = [&](std::uint32_t i) { return boxes[i].min.*axis + boxes[i].max.*axis; };
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                   [&](std::uint32_t a, std::uint32_t b) {
                     const double ca = centre(a), cb = centre(b);
                     return ca < cb || (ca == cb && a < b);
                   });
  nodes_[node].first = free;
  nodes_[node].count = 0;
  const std::uint32_t right = free + 2 + nodesFor(mid - begin) - 1;
  if (end - begin <= kApart) {
    build(boxes, free, begin, mid, free + 2);
    build(boxes, free + 1, mid, end, right);
    return;
  }
  forEachIndex(2, [&](std::size_t i) {
    if (i == 0) {
      build(boxes, free, begin, mid, free + 2);
    } else {
      build(boxes, free + 1, mid, end, right);
    }
  });
}

}  // namespace kernel::boolean
