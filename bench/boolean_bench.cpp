// Times solids' booleans on the heavy workloads, in process: build/pipeline/boolean_bench (median of three runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "kernel.h"

namespace {

using kernel::Solid;
using kernel::Vec3;

// One workload. make builds the input solids as well as the boolean, so both are in the measured
// time.
struct Row {
  const char* name;
  std::function<Solid()> make;
};

const Row kRows[] = {
    {"cube minus 96-segment cylinder",
     [] { return Solid::cube({20, 20, 20}).difference(Solid::cylinder(30, 5, 5, 96).translated({10, 10, -5})); }},
    {"sphere (20k triangles) minus 128-segment cylinder",
     [] { return Solid::sphere(10, 142).difference(Solid::cylinder(30, 4, 4, 128).translated({0, 0, -15})); }},
    {"plate minus 50 cylinders, one subtract",
     [] {
       std::vector<Solid> holes;
       for (int i = 0; i < 50; ++i) {
         // Ten columns 9 apart and five rows 18 apart: x runs from 8 to 89 and y from 10 to 82, so
         // with radius 2 no hole touches another or the plate's rim.
         holes.push_back(Solid::cylinder(7, 2, 2, 32).translated({8.0 + (i % 10) * 9, 10.0 + (i / 10) * 18, -1}));
       }
       return Solid::cube({100, 100, 5}).difference(Solid::unionAll(holes));
     }},
    {"union of 100 overlapping spheres",
     [] {
       std::vector<Solid> balls;
       for (int i = 0; i < 100; ++i) {
         // Centres 7 apart with radius 5 overlap their neighbours, even at the largest height
         // difference of 4 (distance about 8.1, below 10).
         balls.push_back(Solid::sphere(5, 64).translated({(i % 10) * 7.0, (i / 10) * 7.0, (i % 3) * 2.0}));
       }
       return Solid::unionAll(balls);
     }},
    {"10 x 10 grid of cubes, each minus a cylinder, united",
     [] {
       std::vector<Solid> cells;
       for (int i = 0; i < 100; ++i) {
         // Cubes of side 10 at a pitch of 10 share whole faces, so the union has to join coplanar
         // contacts.
         const Vec3 at{(i % 10) * 10.0, (i / 10) * 10.0, 0};
         cells.push_back(Solid::cube({10, 10, 10}).translated(at).difference(
             Solid::cylinder(10, 3, 3, 32).translated({at.x + 5, at.y + 5, 0})));
       }
       return Solid::unionAll(cells);
     }},
};

}  // namespace

int main() {
  for (const Row& row : kRows) {
    std::vector<double> seconds;
    // Keeps the last round's solid, so that its triangles and volume can be printed outside the
    // timing.
    Solid result;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      result = row.make();
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    // After sorting three times, index 1 is the median.
    std::printf("%-52s %8.3f s  %7zu triangles  volume %.1f\n", row.name, seconds[1], result.numTri(), result.volume());
  }
}
