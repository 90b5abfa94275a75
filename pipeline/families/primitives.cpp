#include <algorithm>

#include "families/families.h"
#include "bounds.h"
#include "pipeline.h"
#include "readers.h"

namespace pipeline {
namespace {

using kernel::Solid;

constexpr double kMinimumDimension = 0.0001;

// The object's own count, from a bare number `size` or its "segments"; 2 or less means the pipeline's.
int segmentCount(const json& size, int default_segments) {
  int n = read::integer(size, 0);
  const char* field = "size";
  if (n == 0 && size.is_object() && size.contains("segments")) n = read::integer(size, "segments", 0), field = "size.segments";
  return n <= 2 ? default_segments : bounds::bounded(n, bounds::kSegments, field);
}

// A dimension whose key may also be spelled another way; the other spelling counts only while the value
// read so far is exactly the default.
double dimensionOr(const json& size, const char* key, const char* alternative, double fallback) {
  const double value = read::dimension(size, key, fallback);
  return value == fallback ? read::number(size, alternative, fallback, kMinimumDimension) : value;
}

// A segment count the kernel uses as is; smaller ones leave the choice to its rule for the radius.
int kernelSegments(int segments) { return segments >= 3 ? segments : 0; }

}  // namespace

Solid ramuCube(double x, double y, double z, double offset, bool centred, int /*segments*/) {
  if (offset <= 0) return Solid::cube({x, y, z}, centred);
  // A block whose top face is drawn in on all four sides; 0.002 keeps that face from collapsing.
  const double r = std::min(offset, std::max(std::min(x, y) / 2 - 0.002, 0.0));
  std::vector<kernel::Vec3> corners;
  const Solid unit = Solid::cube({1, 1, 1});
  for (const kernel::Vec3& p : unit.vertices()) {
    const double inset = p.z > 0 ? r : 0;
    corners.push_back({(p.x > 0 ? 1 : -1) * (x / 2 - inset) + x / 2, (p.y > 0 ? 1 : -1) * (y / 2 - inset) + y / 2,
                       p.z * z});
  }
  const Solid block = Solid::fromMesh(std::move(corners), unit.triangles());
  return centred ? block.translated({-x / 2, -y / 2, 0}) : block;
}

Solid ramuCylinder(double diameter, double height, double tapering, int segments) {
  return Solid::cylinder(height, diameter / 2, std::max((diameter - tapering) / 2, 0.0), kernelSegments(segments));
}

Solid ramuCone(double diameter, double height, int segments) {
  return Solid::cylinder(height, diameter / 2, 0, kernelSegments(segments));
}

namespace {

// The kernel's count for a circle of this radius where the caller gives fewer than 3 segments.
int segmentsAround(int segments, double radius) { return segments >= 3 ? segments : kernel::defaultSegments(radius); }

// Fails when a round primitive of n segments around would make more than bounds::kTriangles triangles.
double boundSurface(const char* what, int n, double triangles) {
  bounds::boundedTriangles(triangles, std::string(what) + " of " + std::to_string(n) + " segments");
  return triangles;
}

// A sphere's bands of n points each between its poles: two fans and two triangles per band and point.
double sphereTriangles(double radius, int segments) {
  const int n = segmentsAround(segments, radius), bands = std::max(2, (n + 1) / 2);
  return boundSurface("a sphere", n, 2.0 * n * (bands - 1));
}

// The tube's circle of n points turned in n steps, two triangles per point and step.
double torusTriangles(double major_diameter, double tube_diameter, int segments) {
  const double points = segmentsAround(segments, tube_diameter / 2);
  const int n = segmentsAround(segments, major_diameter / 2 + tube_diameter / 2);
  return boundSurface("a torus", n, 2.0 * points * n);
}

// Walls and two caps of a circle's n points; a cone has one point on top.
double cylinderTriangles(double bottom_radius, double top_radius, int segments) {
  const int n = segmentsAround(segments, std::max(bottom_radius, top_radius));
  return top_radius > 0 ? 4.0 * n - 4 : 2.0 * n - 2;
}

}  // namespace

Solid ramuSphere(double diameter, int segments) {
  sphereTriangles(diameter / 2, kernelSegments(segments));
  return Solid::sphere(diameter / 2, kernelSegments(segments));
}

Solid ramuTorus(double major_diameter, double tube_diameter, int segments) {
  const int n = kernelSegments(segments);
  torusTriangles(major_diameter, tube_diameter, n);
  return Solid::revolve(kernel::Profile::circle(tube_diameter / 2, n, {major_diameter / 2, 0}), n);
}

Solid ramuTriangle3D(double width, double height, double depth, int /*segments*/) {
  const auto outline = kernel::Profile::polygon({{0, 0}, {0, -height}, {width, 0}});
  return Solid::extrude(outline, depth).transformed(kernel::Affine::rotationXYZ(-90, 0, 0));
}

Solid buildPrimitive(BuildContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  const int fallback_segments = context.pipeline.defaultCircularSegments();
  if (type == "cube") {
    return ramuCube(dimensionOr(size, "x", "width", 10), dimensionOr(size, "y", "length", 10),
                    dimensionOr(size, "z", "height", 10), read::number(size, "offset", 0), false, fallback_segments);
  }
  if (type == "cylinder") {
    return ramuCylinder(read::dimension(size, "diameter", 10), read::dimension(size, "height", 20),
                        read::number(size, "tapering", 0), segmentCount(size, fallback_segments));
  }
  if (type == "cone") {
    return ramuCone(read::dimension(size, "diameter", 10), read::dimension(size, "height", 20),
                    segmentCount(size, fallback_segments));
  }
  if (type == "sphere") return ramuSphere(read::dimension(size, "diameter", 10), fallback_segments);
  if (type == "torus") {
    return ramuTorus(read::dimension(size, "majorDiameter", 20), read::dimension(size, "tubeDiameter", 5),
                     fallback_segments);
  }
  return ramuTriangle3D(read::number(size, "width", 10, kMinimumDimension),
                        read::number(size, "height", 10, kMinimumDimension),
                        read::number(size, "depth", 10, kMinimumDimension), fallback_segments);
}

Cost estimatePrimitive(EstimateContext& context, const std::string& type, const json& object) {
  const json& size = read::member(object, "size");
  const int fallback_segments = context.segments();
  if (type == "cylinder" || type == "cone") {
    const double diameter = read::dimension(size, "diameter", 10);
    const double top = type == "cone" ? 0 : std::max((diameter - read::number(size, "tapering", 0)) / 2, 0.0);
    return {cylinderTriangles(diameter / 2, top, kernelSegments(segmentCount(size, fallback_segments))), 1};
  }
  if (type == "sphere") return {sphereTriangles(read::dimension(size, "diameter", 10) / 2, kernelSegments(fallback_segments)), 1};
  if (type == "torus") {
    return {torusTriangles(read::dimension(size, "majorDiameter", 20), read::dimension(size, "tubeDiameter", 5),
                           kernelSegments(fallback_segments)),
            1};
  }
  // A cube and a wedge: a box of 12 triangles, a triangle's prism of 8.
  return {type == "cube" ? 12.0 : 8.0, 1};
}

}  // namespace pipeline
