#pragma once
// A bounding-volume tree over boxes, for finding the triangles whose boxes meet a given box.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel.h"

namespace kernel::boolean {

// Boxes are closed: touching counts as meeting.
inline bool meets(const Box3& a, const Box3& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

class BoxTree {
 public:
  // Over the boxes that meet `within` only.
  BoxTree(const std::vector<Box3>& boxes, const Box3& within);

  // Calls found(i) for every box i that meets `box`.
  template <typename Found>
  void query(const Box3& box, Found&& found) const {
    if (nodes_.empty() || !meets(nodes_.front().box, box)) return;
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = nodes_[stack[--top]];
      if (node.count > 0) {
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
          if (meets(boxes_[i], box)) found(items_[i]);
        }
        continue;
      }
      // Children are looked at before they are taken, the second first so that the first comes next.
      if (meets(nodes_[node.first + 1].box, box)) stack[top++] = node.first + 1;
      if (meets(nodes_[node.first].box, box)) stack[top++] = node.first;
    }
  }

 private:
  struct Node {
    Box3 box;
    std::uint32_t first;  // a leaf's first item, or an inner node's first child
    std::uint32_t count;  // items in a leaf; 0 for an inner node
  };
  static std::uint32_t nodesFor(std::uint32_t count);
  void build(const std::vector<Box3>& boxes, std::uint32_t node, std::uint32_t begin, std::uint32_t end,
             std::uint32_t free);

  std::vector<std::uint32_t> items_;  // the boxes' indices, in the leaves' order
  std::vector<Box3> boxes_;           // the box of each item
  std::vector<Node> nodes_;
};

inline Box3 boxOf(Vec3 a, Vec3 b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
          {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

inline Box3 merged(const Box3& a, const Box3& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
          {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

// Grown by a small fraction of its coordinates' size, so that rounding in the predicates cannot reach out.
inline Box3 inflated(const Box3& box) {
  const double size = std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z), std::abs(box.max.x),
                                std::abs(box.max.y), std::abs(box.max.z), 1.0});
  const double d = size * 1e-12;
  return {{box.min.x - d, box.min.y - d, box.min.z - d}, {box.max.x + d, box.max.y + d, box.max.z + d}};
}

}  // namespace kernel::boolean
