// Times the boolean's face tools on large inputs: build/pipeline/face_tools_bench (median of repeated runs).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "kernel.h"
#include "kernel/boolean/boolean.h"

namespace {

using kernel::Vec3;
using kernel::boolean::DirectedEdge;

constexpr double kPi = 3.14159265358979323846;

// Needs at least one round. With an odd count the middle entry is the median; with an even one it
// is the upper of the two middle times.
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

// Input for triangulateFace: the rings' points in one list, and directed edges that index into it.
struct Face {
  std::vector<Vec3> vertices;
  std::vector<DirectedEdge> edges;
};

void addRing(Face& f, const std::vector<std::array<double, 2>>& points) {
  const auto first = static_cast<std::uint32_t>(f.vertices.size());
  const auto n = static_cast<std::uint32_t>(points.size());
  for (const auto& p : points) f.vertices.push_back({p[0], p[1], 5});
  // The modulo closes the ring: four points added after four others give 4-5, 5-6, 6-7 and 7-4.
  // The edges follow the order of the points, so the caller decides which way the ring turns.
  for (std::uint32_t i = 0; i < n; ++i) f.edges.push_back({first + i, first + (i + 1) % n});
}

// A 100 x 100 plate with 50 round holes of 32 points each.
Face plate() {
  Face f;
  addRing(f, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  for (int i = 0; i < 50; ++i) {
    std::vector<std::array<double, 2>> hole;
    for (int k = 0; k < 32; ++k) {
      // The negative angle makes holes run clockwise against the counterclockwise rim, so the
      // material lies to the left of every edge.
      const double a = -2 * kPi * k / 32;
      // Centres at x 10 to 90 in steps of 20 and y 5 to 95 in steps of 10; radius 3 leaves at
      // least 2 to the rim and 4 between holes.
      hole.push_back({10.0 + 20 * (i % 5) + 3 * std::cos(a), 5.0 + 10 * (i / 5) + 3 * std::sin(a)});
    }
    addRing(f, hole);
  }
  return f;
}

Face star(int n) {
  // The fixed seed gives the same star in each run, so times stay comparable.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> radius(0.3, 1.0);
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i < n; ++i) {
    // Angles only grow and the radius stays positive, so the outline is jagged but never crosses
    // itself.
    const double a = 2 * kPi * i / n, r = radius(rng);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Face f;
  addRing(f, points);
  return f;
}

// A sphere's mesh with a zero-area sliver on one side of every third triangle (as a boolean's seams leave
// them), its faces found by flatFaces.
kernel::boolean::Mesh sphereWithSlivers(int segments) {
  const kernel::Solid sphere = kernel::Solid::sphere(10, segments);
  kernel::boolean::Mesh m{sphere.vertices(), sphere.triangles(), {}};
  m.face = kernel::boolean::flatFaces(m.vertices, m.triangles, {}, 1e-9);
  const std::size_t original = m.triangles.size();
  // The bound is the count before the loop, so triangles appended below are not split again.
  for (std::size_t t = 0; t < original; t += 3) {
    const kernel::Triangle old = m.triangles[t];
    const Vec3 a = m.vertices[old[0]], b = m.vertices[old[1]];
    const auto p = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    // The midpoint p splits the triangle in two, and the third triangle, old[0], old[1], p, is the
    // sliver. It keeps the edge the neighbour across a-b expects, and its other two edges run
    // against those of the halves, so the mesh stays closed.
    m.triangles[t] = {old[0], p, old[2]};
    m.triangles.push_back({p, old[1], old[2]});
    m.triangles.push_back({old[0], old[1], p});
    // face runs parallel to triangles: both appended triangles take the face of the one they came
    // from.
    m.face.push_back(m.face[t]);
    m.face.push_back(m.face[t]);
  }
  return m;
}

// Triangles lower than `epsilon` over their longest side.
std::size_t flatCount(const kernel::boolean::Mesh& m, double epsilon) {
  std::size_t count = 0;
  for (const kernel::Triangle& t : m.triangles) {
    const Vec3 a = m.vertices[t[0]], b = m.vertices[t[1]], c = m.vertices[t[2]];
    const Vec3 e{b.x - a.x, b.y - a.y, b.z - a.z}, f{c.x - a.x, c.y - a.y, c.z - a.z}, g{c.x - b.x, c.y - b.y, c.z - b.z};
    // The cross product's length is twice the area, which is also longest side times height.
    // Comparing it with epsilon * longest therefore tests the height without a division.
    const Vec3 n{e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
    const double longest = std::sqrt(std::max({e.x * e.x + e.y * e.y + e.z * e.z, f.x * f.x + f.y * f.y + f.z * f.z,
                                               g.x * g.x + g.y * g.y + g.z * g.z}));
    count += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) < epsilon * longest;
  }
  return count;
}

}  // namespace

int main() {
  const Face p = plate();
  std::printf("triangulateFace, plate with 50 holes (%zu edges): %.3f ms\n", p.edges.size(),
              medianMs([&] { kernel::boolean::triangulateFace(p.vertices, p.edges, {0, 0, 1}); }, 21));
  // Growing sizes show how the time rises with the number of edges.
  for (int n : {1000, 5000, 20000}) {
    const Face s = star(n);
    std::printf("triangulateFace, random star (%zu edges): %.3f ms\n", s.edges.size(),
                medianMs([&] { kernel::boolean::triangulateFace(s.vertices, s.edges, {0, 0, 1}); }, 5));
  }
  const kernel::boolean::Mesh slivered = sphereWithSlivers(128);
  std::printf("flatFaces, sphere (%zu triangles): %.3f ms\n", slivered.triangles.size(), medianMs([&] {
    kernel::boolean::flatFaces(slivered.vertices, slivered.triangles, {}, 1e-9);
  }, 11));
  kernel::boolean::Mesh mended;
  // Measured before the printf below, whose other arguments read mended; inside one call the order
  // of evaluation would be open.
  const double ms = medianMs([&] {
    // removeDegenerates changes its mesh, so each round starts from a fresh copy, and the copying
    // is part of the time.
    mended = slivered;
    kernel::boolean::removeDegenerates(mended, 1e-6);
  }, 11);
  std::printf("removeDegenerates, sphere (%zu triangles, %zu of no height; after: %zu, %zu): %.3f ms\n",
              slivered.triangles.size(), flatCount(slivered, 1e-6), mended.triangles.size(),
              flatCount(mended, 1e-6), ms);
  return 0;
}
