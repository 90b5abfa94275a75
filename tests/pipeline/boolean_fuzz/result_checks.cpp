/*
 * Turns one boolean's result and its float32 reply into a list of findings. The checks run from
 * cheap to costly: edge pairing by index and flat triangles first, then the depth of
 * self-crossing, then the volume against the exact oracle. An unmatched edge in the result ends
 * the work early, because the later steps need a closed surface. The allowances for depth and
 * volume come from the operands alone, so a wrong result cannot widen its own limits.
 */
#include "boolean_fuzz/result_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

#include "boolean_oracle.h"

namespace boolean_fuzz {
namespace {

using kernel::Vec3;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double norm(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// With no points the box stays inverted (min +infinity, max -infinity), which diagonal() reads as
// a size of 0.
kernel::Box3 boxOf(const std::vector<Vec3>& points) {
  const double inf = std::numeric_limits<double>::infinity();
  kernel::Box3 box{{inf, inf, inf}, {-inf, -inf, -inf}};
  for (const Vec3& p : points) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

double diagonal(const kernel::Box3& box) { return box.min.x > box.max.x ? 0 : norm(sub(box.max, box.min)); }

double area(const Mesh& m) {
  double sum = 0;
  for (const kernel::Triangle& t : m.triangles) {
    sum += norm(cross(sub(m.vertices[t[1]], m.vertices[t[0]]), sub(m.vertices[t[2]], m.vertices[t[0]]))) / 2;
  }
  return sum;
}

// 17 significant digits tell any two doubles apart, so volumes that differ only in the last place
// still print differently.
std::string text(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

}  // namespace

std::size_t unmatchedEdges(const Mesh& mesh) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
  for (const kernel::Triangle& t : mesh.triangles) {
    // A triangle (4, 7, 9) counts 4-7, 7-9 and 9-4; the neighbour across 4-7 must run it as 7-4.
    for (int k = 0; k < 3; ++k) ++uses[{t[k], t[(k + 1) % 3]}];
  }
  std::size_t unmatched = 0;
  for (const auto& [edge, count] : uses) {
    const auto back = uses.find({edge.second, edge.first});
    // A missing triangle leaves 3 edges without a reverse. A flipped one repeats its neighbours' 3
    // directed edges, each then counted 2 times with no reverse; a repeated edge is one entry
    // here, however often it is used.
    if (count != 1 || back == uses.end() || back->second != 1) ++unmatched;
  }
  return unmatched;
}

std::size_t zeroAreaTriangles(const Mesh& mesh) {
  const double limit = 1e-9 * diagonal(boxOf(mesh.vertices));
  std::size_t count = 0;
  for (const kernel::Triangle& t : mesh.triangles) {
    const Vec3 a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
    const double twice = norm(cross(sub(b, a), sub(c, a)));
    const double longest = std::max({norm(sub(b, a)), norm(sub(c, a)), norm(sub(c, b))});
    // Negated so that NaN counts as flat: three coincident corners give 0 / 0. For a 15 x 10 x 10
    // box the diagonal is about 20.6 and the limit 2.06e-8, so a height of 1e-7 passes.
    if (!(twice / longest >= limit)) ++count;
  }
  return count;
}

double volumeOf(const Mesh& mesh) {
  const kernel::Box3 box = boxOf(mesh.vertices);
  // For an empty mesh this is NaN, but no triangle reads it and the volume comes out 0.
  const Vec3 centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
  long double six = 0;
  for (const kernel::Triangle& t : mesh.triangles) {
    const Vec3 a = sub(mesh.vertices[t[0]], centre), b = sub(mesh.vertices[t[1]], centre),
               c = sub(mesh.vertices[t[2]], centre);
    const Vec3 bc = cross(b, c);
    // Each term is six times the signed volume of the tetrahedron from the centre to the triangle.
    // A mesh turned inside out therefore sums to a negative volume, which the comparison in
    // checkResult rejects.
    six += static_cast<long double>(a.x) * bc.x + static_cast<long double>(a.y) * bc.y +
           static_cast<long double>(a.z) * bc.z;
  }
  return static_cast<double>(six / 6);
}

std::vector<Finding> checkResult(const std::vector<Mesh>& operands, Op op, const Mesh& result, const Mesh& reply) {
  std::vector<Finding> findings;
  const std::size_t unmatched = unmatchedEdges(result), unmatchedInReply = unmatchedEdges(reply);
  if (unmatched > 0) findings.push_back({kOpen, std::to_string(unmatched) + " unmatched directed edges"});
  // The reply's open edges are reported only when the result itself is closed, so one fault does
  // not give two findings.
  if (unmatched == 0 && unmatchedInReply > 0) {
    findings.push_back({kOpen, std::to_string(unmatchedInReply) + " unmatched directed edges in the reply"});
  }
  if (const std::size_t n = zeroAreaTriangles(result); n > 0) {
    findings.push_back({kZeroArea, std::to_string(n) + " triangles"});
  }
  if (const std::size_t n = zeroAreaTriangles(reply); n > 0) {
    findings.push_back({kZeroAreaFloat, std::to_string(n) + " triangles"});
  }
  if (unmatched > 0) return findings;
  // The tolerance: 1e-9 of the operands' box diagonal, and no corner can be placed closer than its own
  // coordinates' last digit.
  std::vector<Vec3> corners;
  double surfaces = 0;
  for (const Mesh& m : operands) {
    corners.insert(corners.end(), m.vertices.begin(), m.vertices.end());
    surfaces += area(m);
  }
  const kernel::Box3 box = boxOf(corners);
  // Without corners the box is infinite, and the tolerance would be too.
  const double far = corners.empty() ? 0
                                     : std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z),
                                                 std::abs(box.max.x), std::abs(box.max.y), std::abs(box.max.z)});
  // With a diagonal of 20.6 and a farthest coordinate of 115 this is 2.06e-8 + 2.6e-14; the second
  // term matters only for small operands millions of diagonals away from the origin.
  const double tolerance = 1e-9 * diagonal(box) + std::ldexp(far, -52);
  if (!result.triangles.empty()) {
    const double depth = boolean_oracle::selfCrossingDepth(result);
    // A depth of -1 means no contact and adds nothing; from 0 up to the tolerance it is only a
    // note.
    if (depth > tolerance) {
      findings.push_back({kSelfCrossing, "triangles cross by " + text(depth)});
    } else if (depth >= 0) {
      findings.push_back({kSelfTouching, "triangles touch"});
    }
  }
  // Corefinement needs operands that do not meet themselves (it may crash otherwise); one that touches itself
  // is a sound result of an earlier step, so its volume here is not compared.
  const bool touching = std::any_of(operands.begin(), operands.end(),
                                    [](const Mesh& m) { return boolean_oracle::selfCrossingDepth(m) >= 0; });
  const double exact = touching ? std::nan("") : boolean_oracle::volume(operands, op);
  if (std::isnan(exact)) {
    findings.push_back({kNoOracle, touching ? "an operand touches itself" : "corefinement has no manifold result"});
    return findings;
  }
  // What is thinner than the tolerance may vanish or appear: at most that thickness over the operands' surfaces.
  const double got = volumeOf(result);
  // Written as a negated <= so that a NaN volume is a finding as well.
  if (!(std::abs(got - exact) <= 1e-9 * std::abs(exact) + tolerance * surfaces)) {
    findings.push_back({kVolume, text(got) + " against exact " + text(exact)});
  } else if (unmatchedInReply == 0) {
    // In the reply, also what float32 cannot carry: a layer of its spacing at the farthest coordinate.
    const double in_reply = volumeOf(reply);
    // A float32 has 24 significant bits, so 2^-23 of the farthest coordinate bounds the gap
    // between neighbouring values there.
    const double spacing = std::ldexp(far, -23);
    if (!(std::abs(in_reply - exact) <= 1e-9 * std::abs(exact) + (tolerance + spacing) * surfaces)) {
      findings.push_back({kVolume, text(in_reply) + " in the reply against exact " + text(exact)});
    }
  }
  return findings;
}

}  // namespace boolean_fuzz
