#pragma once
// The crossings of two operands with the edges they run along, for the assembly.
#include <cstdint>
#include <vector>

#include "kernel/boolean/topology.h"

namespace kernel::boolean {

struct Found {
  Intersections crossings;
  // The edge (an index into the operand's Topology::edges) of each crossing, in the same order.
  std::vector<std::uint32_t> edgeOfFirst;
  std::vector<std::uint32_t> edgeOfSecond;
  // Crossing points that rounding may have moved along their edges by more than the slack (edges nearly in
  // the triangle's plane).
  std::vector<Vec3> unsure;
};

// A crossing within `slack` of a corner of either edge or triangle is put on that corner.
Found findCrossings(const Mesh& first, const Topology& firstTopology, const Mesh& second,
                    const Topology& secondTopology, bool growFirst, double slack);

}  // namespace kernel::boolean
