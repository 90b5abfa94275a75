// Exact crossings between two triangles of one mesh.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel.h"
#include "kernel/boolean/crossing.h"

namespace {

using kernel::Triangle;
using kernel::Vec3;

TEST(TrianglesCross, OnlyWhereEachPassesThroughTheOther) {
  // The first triangle lies in z = 0; the others are given by their own corners, a shared one by its index.
  const std::vector<Vec3> corners = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const Triangle flat{0, 1, 2};
  struct Case {
    std::string name;
    std::vector<Vec3> added;  // indices 3, 4, 5
    Triangle other;
    bool crosses;
  };
  const double hair = 1e-12;
  const std::vector<Case> cases = {
      {"apart, above", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {3, 4, 5}, false},
      {"through its middle", {{0.5, 0.5, -1}, {0.5, 0.5, 1}, {3, 3, 0}}, {3, 4, 5}, true},
      {"through by a hair", {{0.5, 0.5, -hair}, {0.5, 0.5, 1}, {3, 3, 1}}, {3, 4, 5}, true},
      {"a corner on its face", {{0.5, 0.5, 0}, {0.5, 0.5, 1}, {1, 0.2, 1}}, {3, 4, 5}, false},
      {"from a shared corner into it", {{0.5, 0.5, 1}, {0.5, 0.5, -1}}, {0, 3, 4}, true},
      {"from a shared corner away from it", {{-0.5, -0.5, 1}, {-0.5, -0.5, -1}}, {0, 3, 4}, false},
      {"folded onto it along a shared edge", {{1, 1, 0}}, {1, 0, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec3> vertices = corners;
    vertices.insert(vertices.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(kernel::boolean::trianglesCross(vertices, flat, c.other), c.crosses);
    EXPECT_EQ(kernel::boolean::trianglesCross(vertices, c.other, flat), c.crosses);
  }
}

}  // namespace
