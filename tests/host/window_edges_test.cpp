/*
 * Checks which resize edge a pointer position maps to, using points on both sides of each
 * threshold in a window of one fixed size.
 */
#include "shell/window_edges.h"

#include <gtest/gtest.h>

namespace {

struct EdgeCase {
  double x;
  double y;
  // Empty for points inside the border, where no edge is expected.
  std::optional<GdkWindowEdge> edge;
};

TEST(WindowEdges, ThePointsOfTheBorderResizeTheirSideAndNearCornersBothWays) {
  // A 400 x 300 window: the border is 5 px wide, and within 16 px of a corner either side resizes both ways.
  const EdgeCase cases[] = {
      {200, 150, std::nullopt},
      {5, 150, std::nullopt},
      {394, 150, std::nullopt},
      {200, 5, std::nullopt},
      {200, 294, std::nullopt},
      {0, 150, GDK_WINDOW_EDGE_WEST},
      {4.9, 150, GDK_WINDOW_EDGE_WEST},
      {399, 150, GDK_WINDOW_EDGE_EAST},
      {395, 150, GDK_WINDOW_EDGE_EAST},
      {200, 0, GDK_WINDOW_EDGE_NORTH},
      {200, 299, GDK_WINDOW_EDGE_SOUTH},
      {0, 0, GDK_WINDOW_EDGE_NORTH_WEST},
      {15, 2, GDK_WINDOW_EDGE_NORTH_WEST},
      {2, 15, GDK_WINDOW_EDGE_NORTH_WEST},
      {16, 2, GDK_WINDOW_EDGE_NORTH},
      {2, 16, GDK_WINDOW_EDGE_WEST},
      {399, 0, GDK_WINDOW_EDGE_NORTH_EAST},
      {385, 3, GDK_WINDOW_EDGE_NORTH_EAST},
      {0, 299, GDK_WINDOW_EDGE_SOUTH_WEST},
      {3, 285, GDK_WINDOW_EDGE_SOUTH_WEST},
      {399, 299, GDK_WINDOW_EDGE_SOUTH_EAST},
      {384, 297, GDK_WINDOW_EDGE_SOUTH_EAST},
      {383, 297, GDK_WINDOW_EDGE_SOUTH},
  };
  // The ranges are half open: x = 4.9 is border and 5 is not, and on the far side 395 (400 - 5) is
  // border and 394 is not. Corners work alike: 384 (400 - 16) still counts, 383 does not.
  for (const EdgeCase& c : cases) {
    EXPECT_EQ(shell::resize_edge_at(c.x, c.y, 400, 300), c.edge) << c.x << "," << c.y;
  }
}

}  // namespace
