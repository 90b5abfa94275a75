#pragma once
// The builders of the object families, each given the object and the pipeline that builds references.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "estimate.h"
#include "kernel.h"

namespace pipeline {

class RamuPipeline;
using json = nlohmann::json;

struct BuildContext {
  RamuPipeline& pipeline;
  const json& document;
};

// What the estimate of one object reaches: the costs of the objects it names.
struct EstimateContext {
  Estimate& estimate;
  const json& document;

  Cost solid(const std::string& vid) { return estimate.solid(document, vid); }
  // The sources' triangles and pieces summed (at least one piece).
  Cost together(const std::vector<std::string>& vids);
  // The profiles of the distinct vids united: their points, rings, boxes and triangles together.
  ProfileCost profilesTogether(const std::vector<std::string>& vids);
  ProfileCost profile(const std::string& vid) { return estimate.profile(document, vid); }
  int segments() const { return estimate.segments(); }
};

// A family: its builder, and the estimate of what building an object of it costs (its own triangles and
// those of its sources, failing past a bound with a message that says what would make them).
using FamilyBuilder = kernel::Solid (*)(BuildContext&, const std::string&, const json&);
using FamilyEstimate = Cost (*)(EstimateContext&, const std::string&, const json&);
struct Family {
  FamilyBuilder build;
  FamilyEstimate estimate;
};
// The family of a type; null for types without geometry.
const Family* familyOf(const std::string& type);

// "cube", "cylinder", "cone", "sphere", "torus", "triangle".
kernel::Solid buildPrimitive(BuildContext& context, const std::string& type, const json& object);

// "union", "subtract", "intersect": a tree of them planned as a whole before its booleans run.
kernel::Solid buildBoolean(BuildContext& context, const std::string& type, const json& object);
// "stretch", "mirror", "rectangularGrid"/"grid", "radialArray"/"array", "hexagonalGrid".
kernel::Solid buildModifier(BuildContext& context, const std::string& type, const json& object);

// "rectangle", "circle", "triangle2d", "merge2d", "slice" (thin plates lifted by document order), "text", "svg".
kernel::Solid buildFlat(BuildContext& context, const std::string& type, const json& object);
// "plate".
kernel::Solid buildPlate(BuildContext& context, const std::string& type, const json& object);
// "lathe", "loft", "extrudetwist".
kernel::Solid buildSweep(BuildContext& context, const std::string& type, const json& object);
// "thread".
kernel::Solid buildThread(BuildContext& context, const std::string& type, const json& object);
// "polygons" (attached STL files), "includepart" (an embedded document).
kernel::Solid buildImport(BuildContext& context, const std::string& type, const json& object);
// "bumpmesh", "bumpmeshCylinder".
kernel::Solid buildRelief(BuildContext& context, const std::string& type, const json& object);

// The estimates of the families, in the same order.
Cost estimatePrimitive(EstimateContext& context, const std::string& type, const json& object);
Cost estimateBoolean(EstimateContext& context, const std::string& type, const json& object);
Cost estimateModifier(EstimateContext& context, const std::string& type, const json& object);
Cost estimateFlat(EstimateContext& context, const std::string& type, const json& object);
Cost estimatePlate(EstimateContext& context, const std::string& type, const json& object);
Cost estimateSweep(EstimateContext& context, const std::string& type, const json& object);
Cost estimateThread(EstimateContext& context, const std::string& type, const json& object);
Cost estimateImport(EstimateContext& context, const std::string& type, const json& object);
Cost estimateRelief(EstimateContext& context, const std::string& type, const json& object);
// The profile of a 2D, text or SVG object, reckoned; other types have none.
ProfileCost estimateFlatProfile(EstimateContext& context, const std::string& type, const json& object);
// Triangles of a plate of an outline of this many points and rings, straight up (a prism: two caps and the
// walls) or lifted in one layer of a thin plate.
double prismTriangles(double points, double rings);

// Rows and columns of a grid pattern, bounded in their product; the count of a radial pattern, bounded.
std::pair<int, int> gridSize(const json& object, int default_size);
int radialCount(const json& object);
// An older "array" keeps its copies in an `array` record; without one it is a radial array.
const json* olderArray(const json& object);
int olderArrayCount(const json& record);
// The copies a pattern object makes of each of its sources (0 when it makes none); 1 for other types.
double ownCopies(const json& object);
// The first attachment with this vid and filetype.
const json* attachmentOf(const json& document, const std::string& vid, const char* filetype);

// The types laid in the plane by their own 2D placement instead of the 3D one.
bool isPlacedInThePlane(const std::string& type);

// The longest edge of the triangles a flat object's plate is refined into, and whether a plate of this box
// at this segment count is refined.
constexpr double kRefineEdge = 0.5;
bool refinesFlatPlate(int segments, double width, double height);

// `_polygons` of a text or SVG object: contours of [x, y] points; points that are not pairs are skipped,
// coordinates beyond bounds::kMagnitude and more than bounds::kPolygonPoints points fail.
std::vector<kernel::Ring> contoursOf(const json& object);
// A circle's own segment count (`segments` of its size), else fallback.
int ownSegments(const json& size, int fallback);

// The placed profile of a 2D, text or SVG object; other types give an empty profile.
kernel::Profile flatProfile(BuildContext& context, const std::string& type, const json& object);

// Profile operations, also offered to the page by the module's bindings.
kernel::Profile ramuRectangle(double x, double y, double corner_radius, int segments);
kernel::Profile ramuCircle(double diameter, int segments);
kernel::Profile ramuTriangle2D(double x, double y, double width);
// Contours of at least 3 points, filled by the non-zero rule; shorter ones are left out.
kernel::Profile ramuTextToCrossSection(const std::vector<kernel::Ring>& contours);
kernel::Profile ramuSvgToCrossSection(const std::vector<kernel::Ring>& contours, double scale);
// An empty list gives an empty profile.
kernel::Profile ramuUnion2D(const std::vector<kernel::Profile>& parts);
// a minus the union of the tools; no tools give a.
kernel::Profile ramuDifference2D(const kernel::Profile& a, const std::vector<kernel::Profile>& tools);
// Join types as the page numbers them: 0 square, 1 round, 2 miter, 3 bevel, anything else round.
kernel::Profile ramuOffset2D(const kernel::Profile& profile, double delta, int join_type, double miter_limit,
                             int segments);
// One flat list x0, y0, x1, y1, ... per ring, in the profile's order; a ring's first point is not repeated.
std::vector<std::vector<double>> crossSectionToPolygons(const kernel::Profile& profile);

// Sweeps of profiles.
kernel::Solid ramuLathe(const std::vector<kernel::Profile>& outer, const std::vector<kernel::Profile>& inner,
                        int segments);
// Bottom outline at z = 0 to the top outline shifted by (dx, dy) and tilted about x at height.
kernel::Solid ramuLoft(const kernel::Profile& bottom, const kernel::Profile& top, double height, double dx, double dy,
                       double tilt_degrees, int count);
kernel::Solid ramuExtrudeTwist(const kernel::Profile& profile, double height, double twist_degrees, int slices,
                               int segments);

// A right-hand ISO metric thread along +z from 0 to length.
kernel::Solid ramuMetricScrew(double diameter, double length, double pitch, int segments);
// The solid a plate subtracts for a threaded hole of the thread object: length d from z0, downwards or up.
kernel::Solid threadTool(const json& thread, double d, double z0, double chamfer, bool downwards, int segments);
// Its triangles, bounded as the thread bounds them.
double threadToolTriangles(const json& thread, double d, double chamfer, int segments);

// A binary or text STL file; its log line goes to standard error.
kernel::Solid ramuStlBufferToManifold(const std::vector<std::uint8_t>& bytes, int segments);

// Reliefs from a grid of grey values (row after row, the first row the top of the image).
kernel::Solid ramuBumpMeshToManifold(const std::vector<int>& grey, int width, int height, double size_x,
                                     double size_y, double base, double relief_height, int segments);
kernel::Solid ramuBumpMeshToCylinderManifold(const std::vector<int>& grey, int width, int height, double diameter,
                                             double cylinder_height, double core_diameter, int segments);

// The primitive operations, also offered to the page by the module's bindings. A segment count below 3
// leaves the count to the kernel's rule for the radius.
kernel::Solid ramuCube(double x, double y, double z, double offset, bool centred, int segments);
kernel::Solid ramuCylinder(double diameter, double height, double tapering, int segments);
kernel::Solid ramuCone(double diameter, double height, int segments);
kernel::Solid ramuSphere(double diameter, int segments);
kernel::Solid ramuTorus(double major_diameter, double tube_diameter, int segments);
kernel::Solid ramuTriangle3D(double width, double height, double depth, int segments);

}  // namespace pipeline
