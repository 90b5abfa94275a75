#pragma once
// The rings a flat face is triangulated from: points in the face's plane and the nodes of the doubly linked
// rings through them.
#include <cmath>
#include <cstdint>

namespace kernel::boolean::face {

struct Point {
  double x = 0, y = 0;
};

inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

inline double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

inline double distance(Point a, Point b) { return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)); }

struct Node {
  std::uint32_t vertex;  // the caller's number
  Point p;
  std::int32_t prev = -1, next = -1;
  std::int32_t prev_in_cell = -1, next_in_cell = -1;  // the other nodes in its cell of the grid
  std::uint32_t cell = 0;
};

}  // namespace kernel::boolean::face
