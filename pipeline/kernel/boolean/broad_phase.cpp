#include "kernel/boolean/broad_phase.h"

#include <algorithm>
#include <cmath>

#include "kernel/boolean/vec3.h"

namespace kernel::boolean {

Box3 boxOf(Vec3 a, Vec3 b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
          {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

Box3 merged(const Box3& a, const Box3& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

Box3 inflated(const Box3& box) {
  const double size = std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z), std::abs(box.max.x),
                                std::abs(box.max.y), std::abs(box.max.z), 1.0});
  const double d = size * 1e-12;
  return {{box.min.x - d, box.min.y - d, box.min.z - d}, {box.max.x + d, box.max.y + d, box.max.z + d}};
}

BoxTree::BoxTree(const std::vector<Box3>& boxes, const Box3& within) {
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    if (meets(boxes[i], within)) items_.push_back(i);
  }
  if (items_.empty()) return;
  nodes_.reserve(2 * items_.size());
  nodes_.push_back({});
  build(boxes, 0, 0, static_cast<std::uint32_t>(items_.size()));
  boxes_.reserve(items_.size());
  for (std::uint32_t i : items_) boxes_.push_back(boxes[i]);
}

void BoxTree::build(const std::vector<Box3>& boxes, std::uint32_t node, std::uint32_t begin, std::uint32_t end) {
  Box3 box = boxes[items_[begin]];
  for (std::uint32_t i = begin + 1; i < end; ++i) box = merged(box, boxes[items_[i]]);
  nodes_[node].box = box;
  constexpr std::uint32_t kLeaf = 4;
  if (end - begin <= kLeaf) {
    nodes_[node].first = begin;
    nodes_[node].count = end - begin;
    return;
  }
  // Split at the median of the box centres along the longest side.
  const Vec3 size = box.max - box.min;
  double Vec3::*axis = size.x >= size.y && size.x >= size.z ? &Vec3::x : size.y >= size.z ? &Vec3::y : &Vec3::z;
  const auto centre = [&](std::uint32_t i) { return boxes[i].min.*axis + boxes[i].max.*axis; };
  const std::uint32_t mid = begin + (end - begin) / 2;
  std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                   [&](std::uint32_t a, std::uint32_t b) { return centre(a) < centre(b); });
  const auto children = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({});
  nodes_.push_back({});
  nodes_[node].first = children;
  nodes_[node].count = 0;
  build(boxes, children, begin, mid);
  build(boxes, children + 1, mid, end);
}

}  // namespace kernel::boolean
