#pragma once
// Sets of vertex numbers joined one pair at a time: `parent` starts as 0, 1, 2, ... and each set is named by
// its root.
#include <cstdint>
#include <vector>

namespace kernel::boolean {

// The root of v's set, halving the path on the way.
inline std::uint32_t rootOf(std::vector<std::uint32_t>& parent, std::uint32_t v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

}  // namespace kernel::boolean
