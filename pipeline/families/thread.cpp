#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"
#include "resolver.h"

namespace pipeline {
namespace {

using kernel::Solid;

// Basic minor diameter of the ISO profile: 5/8 of the fundamental triangle's height below the major one.
constexpr double kMinorDepthPerPitch = 1.0825317547305482;

struct Metric {
  double diameter, pitch;
};

// ISO coarse pitches.
const std::map<std::string, Metric>& standards() {
  static const std::map<std::string, Metric> table{
      {"M3", {3, 0.5}},   {"M4", {4, 0.7}},    {"M5", {5, 0.8}},   {"M6", {6, 1.0}},  {"M8", {8, 1.25}},
      {"M10", {10, 1.5}}, {"M12", {12, 1.75}}, {"M16", {16, 2.0}}, {"M20", {20, 2.5}},
  };
  return table;
}

Metric metricOf(const json& size, Metric fallback) {
  Metric m{read::number(size, "diameter", fallback.diameter), read::number(size, "screw", fallback.pitch)};
  if (const auto it = standards().find(read::text(size, "standard", "")); it != standards().end()) m = it->second;
  return m;
}

// The threaded rod's surface as one helical sheet, one ring of the profile's corners (root, flank, crest,
// flank) per step, n steps a turn; the root from one turn's lower flank to the next turn's upper flank joins
// ring i to ring i + n. Inside the rod the sheet's ends are closed: a helicoid from the axis to the first
// turn's root and to the last turn's flank, and the half-planes through the first and the last ring.
Solid threadedRod(double r1, double R, double pitch, int n, double z0, int steps) {
  const double profile[4][2] = {{r1, 0}, {R, 5 * pitch / 16}, {R, 7 * pitch / 16}, {r1, 3 * pitch / 4}};
  using kernel::Triangle;
  std::vector<kernel::Vec3> v;
  const auto rise = [&](int i) { return z0 + pitch * i / n; };
  for (int i = 0; i <= steps; ++i) {
    // The directions of a cylinder's corners, so that the root's facets stand as a cylinder's sides.
    const kernel::Vec2 d = kernel::directionAt(360.0 * (i % n) / n);
    for (const auto& p : profile) v.push_back({p[0] * d.x, p[0] * d.y, p[1] + rise(i)});
  }
  // Corner k of ring i; corner 4 is the next turn's root.
  const auto at = [&](int i, int k) { return static_cast<std::uint32_t>(k == 4 ? 4 * (i + n) : 4 * i + k); };
  // The axis points of the bottom helicoid (at each step's root) and of the top one (at its upper flank).
  const auto axis = [&](double z) {
    v.push_back({0, 0, z});
    return static_cast<std::uint32_t>(v.size() - 1);
  };
  std::vector<std::uint32_t> low, high;
  for (int j = 0; j <= n; ++j) low.push_back(axis(rise(j)));
  for (int j = 0; j <= n; ++j) high.push_back(axis(rise(steps - n + j) + 3 * pitch / 4));
  std::vector<Triangle> t;
  for (int i = 0; i < steps; ++i) {
    for (int k = 0; k < 4 && (k < 3 || i + 1 + n <= steps); ++k) {
      t.push_back({at(i, k), at(i + 1, k), at(i + 1, k + 1)});
      t.push_back({at(i, k), at(i + 1, k + 1), at(i, k + 1)});
    }
  }
  for (int j = 0; j < n; ++j) {
    t.push_back({at(j + 1, 0), at(j, 0), low[j]});
    t.push_back({at(j + 1, 0), low[j], low[j + 1]});
    const int i = steps - n + j;
    t.push_back({at(i, 3), at(i + 1, 3), high[j + 1]});
    t.push_back({at(i, 3), high[j + 1], high[j]});
  }
  // The first ring's half-plane: its profile, the root up to the next turn and the axis.
  const std::uint32_t a0 = at(0, 0), b0 = at(0, 1), c0 = at(0, 2), d0 = at(0, 3), an = at(n, 0);
  t.insert(t.end(), {{b0, c0, d0}, {a0, b0, d0}, {d0, an, low[n]}, {a0, d0, low[n]}});
  for (int j = n; j > 0; --j) t.push_back({a0, low[j], low[j - 1]});
  // The last ring's half-plane: its profile, the root down to the turn before and the axis.
  const std::uint32_t as = at(steps, 0), bs = at(steps, 1), cs = at(steps, 2), ds = at(steps, 3);
  const std::uint32_t below = at(steps - n, 3);
  t.insert(t.end(), {{ds, cs, bs}, {ds, bs, as}, {high[n], ds, as}, {below, high[n], as}});
  for (int j = 0; j < n; ++j) t.push_back({below, high[j], high[j + 1]});
  return Solid::fromMesh(std::move(v), std::move(t));
}

double runoutOf(double pitch) { return std::clamp(pitch, 1.0, 5.0); }

// The steps of a rod's helical sheet, n a turn over the length and both run-outs; past bounds::kThreadTurns
// turns, or bounds::kTriangles triangles, a failure.
double screwSteps(double length, double pitch, int n) {
  const double runout = runoutOf(pitch), swept = length + 3 * runout;
  if (swept / pitch > bounds::kThreadTurns) {
    throw std::runtime_error("size.screw: a pitch of " + formatNumberText(pitch) + " mm over " + formatNumberText(length) +
                             " mm makes more than " + formatNumberText(bounds::kThreadTurns) + " turns");
  }
  const double step_count = std::ceil((length + 2 * runout + 2.25 * pitch) / pitch * n);
  // Each step adds a ring of the profile: 8 triangles; each end's helicoid and half-plane 3 a step of a turn.
  bounds::boundedTriangles(8 * step_count + 6.0 * n, "a thread of " + formatNumberText(step_count) + " steps");
  return step_count;
}

int screwSegments(int segments) { return segments < 8 ? 64 : segments; }

// The triangles of ramuMetricScrew, bounded as it bounds them.
double screwTriangles(double diameter, double length, double pitch, int segments) {
  if (diameter <= 0 || length <= 0 || pitch <= 0) return 0;
  const int n = screwSegments(segments);
  if (diameter - kMinorDepthPerPitch * pitch <= 0) return 4.0 * n - 4;
  // The sheet, and the box the run-outs are cut off with.
  return 8 * screwSteps(length, pitch, n) + 6.0 * n + 12;
}

}  // namespace

Solid ramuMetricScrew(double diameter, double length, double pitch, int segments) {
  if (diameter <= 0 || length <= 0 || pitch <= 0) return Solid();
  const int n = screwSegments(segments);
  const double R = diameter / 2, r1 = (diameter - kMinorDepthPerPitch * pitch) / 2;
  if (r1 <= 0) return Solid::cylinder(length, R, R, n);
  const double runout = runoutOf(pitch);
  const double step_count = screwSteps(length, pitch, n);
  // The sheet's closed ends lie in the run-outs, a run-out and more below 0 and above the length.
  const double z0 = -runout - pitch;
  const Solid rod = threadedRod(r1, R, pitch, n, z0, static_cast<int>(step_count));
  // The run-out at both ends is cut off square.
  const double s = R + std::max(pitch, 1.0);
  return rod.intersection(Solid::cube({2 * s, 2 * s, length}).translated({-s, -s, 0}));
}

double threadToolTriangles(const json& thread, double d, double chamfer, int segments) {
  const Metric m = metricOf(read::member(thread, "size"), {5, 0.8});
  if (d <= 0 || m.pitch <= 0 || m.diameter <= 0) return 0;
  // The countersink, a cylinder's walls and caps, joined on.
  const double sink = std::min(d, chamfer) > 0 ? 4.0 * segments - 4 : 0;
  return screwTriangles(m.diameter, d + 0.02, m.pitch, segments) + sink;
}

Solid threadTool(const json& thread, double d, double z0, double chamfer, bool downwards, int segments) {
  const Metric m = metricOf(read::member(thread, "size"), {5, 0.8});
  if (d <= 0 || m.pitch <= 0 || m.diameter <= 0) return Solid();
  const json& move = read::member(thread, "move");
  const double x = read::number(move, "x", 0), y = read::number(move, "y", 0);
  // 0.02 longer than the cut, starting 0.01 beyond the surface.
  const double start = downwards ? z0 - d - 0.01 : z0 - 0.01;
  Solid tool = ramuMetricScrew(m.diameter, d + 0.02, m.pitch, segments).translated({x, y, start});
  const double cc = std::min(d, chamfer), r = m.diameter / 2;
  if (cc > 0) {
    const Solid sink = downwards ? Solid::cylinder(cc, r, r + cc, segments).translated({x, y, z0 - cc})
                                 : Solid::cylinder(cc, r + cc, r, segments).translated({x, y, z0});
    tool = tool.unite(sink);
  }
  return tool;
}

namespace {

// A thread object's rod: its metric (a bare number `size` is diameter and pitch at once) and its length.
struct Rod {
  Metric metric;
  double length;
};

Rod rodOf(const json& object) {
  const json& size = read::member(object, "size");
  if (size.is_number()) return {{size.get<double>(), size.get<double>()}, size.get<double>()};
  return {metricOf(size, {10, 1}), read::number(size, "height", 20)};
}

}  // namespace

Solid buildThread(BuildContext& context, const std::string& /*type*/, const json& object) {
  const Rod rod = rodOf(object);
  return ramuMetricScrew(rod.metric.diameter, rod.length, rod.metric.pitch, context.pipeline.defaultCircularSegments());
}

Cost estimateThread(EstimateContext& context, const std::string& /*type*/, const json& object) {
  const Rod rod = rodOf(object);
  return {screwTriangles(rod.metric.diameter, rod.length, rod.metric.pitch, context.segments()), 1};
}

}  // namespace pipeline
