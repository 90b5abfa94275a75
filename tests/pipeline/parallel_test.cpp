#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel.h"
#include "kernel/parallel.h"

namespace {

using kernel::Solid;

TEST(Parallel, EveryIndexRunsOnceWhateverTheCount) {
  for (const std::size_t count : {0u, 1u, 2u, 257u}) {
    std::vector<std::atomic<int>> calls(count);
    kernel::forEachIndex(count, [&](std::size_t i) { ++calls[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "index " << i << " of " << count;
  }
}

TEST(Parallel, AFailingJobIsRethrownAfterTheOthersEnded) {
  std::atomic<int> finished{0};
  const auto run = [&] {
    kernel::forEachIndex(64, [&](std::size_t i) {
      if (i == 17) throw std::runtime_error("job 17 failed");
      ++finished;
    });
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(finished, 63);
}

TEST(Parallel, RangesCoverEveryIndexOnceInsideOneAnother) {
  for (const std::size_t count : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> calls(count);
    kernel::forEachRange(count, 3, [&](std::size_t begin, std::size_t end) {
      EXPECT_LE(end - begin, 3u);
      // Ranges within ranges, as a boolean inside a union tree's level runs them.
      kernel::forEachRange(end - begin, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = begin + from; i < begin + to; ++i) ++calls[i];
      });
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "index " << i << " of " << count;
  }
}

// Sorted in ranges side by side and merged, items come out as one sort gives them: lengths within a range,
// a range and one more, and many ranges of which the last is short.
TEST(Parallel, SortingSideBySideGivesTheOrderOfOneSort) {
  for (const std::size_t count : {0u, 5u, 16385u, 100003u}) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items(count);
    std::uint32_t x = 12345;
    for (std::uint32_t i = 0; i < count; ++i) {
      x = x * 1103515245u + 12345u;
      items[i] = {x >> 20, i};  // first members repeat, the second tells them apart
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = items;
    std::sort(expected.begin(), expected.end());
    kernel::sortSideBySide(items, std::less<>());
    EXPECT_EQ(items, expected) << count << " items";
  }
}

// The booleans' work runs side by side: within each boolean (ranges of triangles, edges and vertices, the cut
// faces, both operands' shares) and across the pairs of a union tree. On one thread and on all, over several
// runs, every coordinate, index and colour comes out the same.
TEST(Parallel, BooleansGiveTheSameMeshOnOneThreadAsOnAll) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one core only: nothing runs side by side";
  // Spheres of 89,400 triangles: several ranges of triangles, edges and vertices each.
  const Solid sphere = Solid::sphere(10, 300).withColor({0.8f, 0.2f, 0.1f});
  const Solid cube = Solid::cube({14, 14, 14}, true).withColor({0.1f, 0.3f, 0.9f});
  const Solid turned = Solid::sphere(9, 300).transformed(kernel::Affine::rotationXYZ(7, 13, 0)).translated({4, 1, 0});
  // A plate with 900 holes cut in one subtract: one face holding them all, and 28,800 cut wall faces.
  std::vector<Solid> holes;
  for (int i = 0; i < 900; ++i) {
    holes.push_back(Solid::cylinder(7, 0.8, 0.8, 32).translated({1.5 + i % 30 * 3.0, 1.5 + i / 30 * 3.0, -1}));
  }
  const Solid plate = Solid::cube({90, 90, 5});
  const Solid drilled = Solid::unionAll(holes);
  // Overlapping balls in a row and a column: a union tree whose last levels are single large booleans.
  std::vector<Solid> balls;
  for (int i = 0; i < 24; ++i) {
    balls.push_back(Solid::sphere(5, 64).translated({i % 6 * 7.0, i / 6 * 7.0, i % 3 * 2.0}));
  }
  const struct {
    std::string name;
    std::function<Solid()> build;
  } cases[] = {
      {"sphere and cube", [&] { return sphere.intersection(cube); }},
      {"sphere minus a turned sphere", [&] { return sphere.difference(turned); }},
      {"union of sphere, turned sphere and cube", [&] { return Solid::unionAll({sphere, turned, cube}); }},
      {"plate minus 900 holes", [&] { return plate.difference(drilled); }},
      {"union of 24 overlapping balls", [&] { return Solid::unionAll(balls); }},
  };
  for (const auto& c : cases) {
    kernel::limitThreads(1);
    const Solid serial = c.build();
    kernel::limitThreads(0);
    ASSERT_GT(serial.numTri(), 1000u) << c.name;
    for (int run = 0; run < 3; ++run) {
      const Solid parallel = c.build();
      ASSERT_EQ(parallel.numTri(), serial.numTri()) << c.name << ", run " << run;
      ASSERT_EQ(parallel.vertices().size(), serial.vertices().size()) << c.name << ", run " << run;
      // Compared whole, so that a failure does not print every index.
      EXPECT_TRUE(parallel.triangles() == serial.triangles()) << c.name << ", run " << run;
      const auto same = [](kernel::Vec3 p, kernel::Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
      EXPECT_TRUE(std::equal(serial.vertices().begin(), serial.vertices().end(), parallel.vertices().begin(), same))
          << c.name << ", run " << run;
      EXPECT_TRUE(parallel.mesh().vertProperties == serial.mesh().vertProperties) << c.name << ", run " << run;
    }
  }
}

// Limited to one thread, every job runs on the caller's thread, one after another in order.
TEST(Parallel, OneThreadRunsEveryJobOnTheCallersThreadInOrder) {
  kernel::limitThreads(1);
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  kernel::forEachRange(1000, 3, [&](std::size_t begin, std::size_t end) {
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    for (std::size_t i = begin; i < end; ++i) order.push_back(i);
  });
  kernel::limitThreads(0);
  EXPECT_FALSE(elsewhere);
  ASSERT_EQ(order.size(), 1000u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
