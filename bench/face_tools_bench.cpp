// Times the boolean's face tools on large inputs: build/face_tools_bench (median of repeated runs).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "kernel/boolean/boolean.h"

namespace {

using kernel::Vec3;
using kernel::boolean::DirectedEdge;

constexpr double kPi = 3.14159265358979323846;

double medianMs(const std::function<void()>& run, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

struct Face {
  std::vector<Vec3> vertices;
  std::vector<DirectedEdge> edges;
};

void addRing(Face& f, const std::vector<std::array<double, 2>>& points) {
  const auto first = static_cast<std::uint32_t>(f.vertices.size());
  const auto n = static_cast<std::uint32_t>(points.size());
  for (const auto& p : points) f.vertices.push_back({p[0], p[1], 5});
  for (std::uint32_t i = 0; i < n; ++i) f.edges.push_back({first + i, first + (i + 1) % n});
}

// A 100 x 100 plate with 50 round holes of 32 points each.
Face plate() {
  Face f;
  addRing(f, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  for (int i = 0; i < 50; ++i) {
    std::vector<std::array<double, 2>> hole;
    for (int k = 0; k < 32; ++k) {
      const double a = -2 * kPi * k / 32;
      hole.push_back({10.0 + 20 * (i % 5) + 3 * std::cos(a), 5.0 + 10 * (i / 5) + 3 * std::sin(a)});
    }
    addRing(f, hole);
  }
  return f;
}

Face star(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> radius(0.3, 1.0);
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, r = radius(rng);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Face f;
  addRing(f, points);
  return f;
}

}  // namespace

int main() {
  const Face p = plate();
  std::printf("triangulateFace, plate with 50 holes (%zu edges): %.3f ms\n", p.edges.size(),
              medianMs([&] { kernel::boolean::triangulateFace(p.vertices, p.edges, {0, 0, 1}); }, 21));
  for (int n : {1000, 5000, 20000}) {
    const Face s = star(n);
    std::printf("triangulateFace, random star (%zu edges): %.3f ms\n", s.edges.size(),
                medianMs([&] { kernel::boolean::triangulateFace(s.vertices, s.edges, {0, 0, 1}); }, 5));
  }
  return 0;
}
