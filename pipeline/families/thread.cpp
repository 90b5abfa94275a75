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

// The tooth swept along the helix: six (radius, height) corners per ring, one ring per step.
Solid helix(double r1, double R, double pitch, int n, double runout, int steps) {
  const double profile[6][2] = {{r1 / 2, 0},
                                {r1, 0},
                                {R, 5 * pitch / 16},
                                {R, 7 * pitch / 16},
                                {r1, 3 * pitch / 4},
                                {r1 / 2, 3 * pitch / 4}};
  std::vector<kernel::Vec3> v;
  for (int i = 0; i <= steps; ++i) {
    // The directions of the core's corners, so that the tooth's foot stands on the core's side exactly.
    const kernel::Vec2 d = kernel::directionAt(360.0 * (i % n) / n);
    const double rise = pitch * i / n - runout;
    for (const auto& p : profile) v.push_back({p[0] * d.x, p[0] * d.y, p[1] + rise});
  }
  std::vector<kernel::Triangle> t;
  const auto at = [](int ring, int j) { return static_cast<std::uint32_t>(ring * 6 + j % 6); };
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < 6; ++j) {
      t.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      t.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  for (int j = 1; j <= 4; ++j) {
    t.push_back({at(0, 0), at(0, j), at(0, j + 1)});
    t.push_back({at(steps, 0), at(steps, j + 1), at(steps, j)});
  }
  kernel::MeshStatus status{};
  return Solid::fromImportedMesh(std::move(v), std::move(t), status);
}

}  // namespace

Solid ramuMetricScrew(double diameter, double length, double pitch, int segments) {
  if (diameter <= 0 || length <= 0 || pitch <= 0) return Solid();
  const int n = segments < 8 ? 64 : segments;
  const double R = diameter / 2, r1 = (diameter - kMinorDepthPerPitch * pitch) / 2;
  if (r1 <= 0) return Solid::cylinder(length, R, R, n);
  const double runout = std::clamp(pitch, 1.0, 5.0), swept = length + 3 * runout;
  if (swept / pitch > bounds::kThreadTurns) {
    throw std::runtime_error("size.screw: a pitch of " + formatNumberText(pitch) + " mm over " + formatNumberText(length) +
                             " mm makes more than " + formatNumberText(bounds::kThreadTurns) + " turns");
  }
  const double step_count = std::ceil(swept / pitch * n);
  // Each step adds a ring of the hexagonal tooth section: 12 triangles.
  bounds::boundedTriangles(12 * step_count, "a thread of " + formatNumberText(step_count) + " steps");
  const int steps = static_cast<int>(step_count);
  // The core's side and the teeth's foot share the minor radius.
  const Solid core = Solid::cylinder(swept, r1, r1, n).translated({0, 0, -runout});
  const Solid rod = core.unite(helix(r1, R, pitch, n, runout, steps));
  // The run-out at both ends is cut off square.
  const double s = R + std::max(pitch, 1.0);
  return rod.intersection(Solid::cube({2 * s, 2 * s, length}).translated({-s, -s, 0}));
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

Solid buildThread(BuildContext& context, const std::string& /*type*/, const json& object) {
  const json& size = read::member(object, "size");
  Metric m = metricOf(size, {10, 1});
  double height = read::number(size, "height", 20);
  if (size.is_number()) m = {size.get<double>(), size.get<double>()}, height = size.get<double>();
  return ramuMetricScrew(m.diameter, height, m.pitch, context.pipeline.defaultCircularSegments());
}

}  // namespace pipeline
