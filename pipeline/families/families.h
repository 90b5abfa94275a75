#pragma once
// The builders of the object families, each given the object and the pipeline that builds references.

#include <string>

#include <nlohmann/json.hpp>

#include "kernel.h"

namespace pipeline {

class RamuPipeline;
using json = nlohmann::json;

struct BuildContext {
  RamuPipeline& pipeline;
  const json& document;
};

// "cube", "cylinder", "cone", "sphere", "torus", "triangle".
kernel::Solid buildPrimitive(BuildContext& context, const std::string& type, const json& object);

// "union", "subtract", "intersect", "stretch", "mirror", "rectangularGrid"/"grid", "radialArray"/"array",
// "hexagonalGrid".
kernel::Solid buildModifier(BuildContext& context, const std::string& type, const json& object);

// The primitive operations, also offered to the page by the module's bindings. A segment count below 3
// leaves the count to the kernel's rule for the radius.
kernel::Solid ramuCube(double x, double y, double z, double offset, bool centred, int segments);
kernel::Solid ramuCylinder(double diameter, double height, double tapering, int segments);
kernel::Solid ramuCone(double diameter, double height, int segments);
kernel::Solid ramuSphere(double diameter, int segments);
kernel::Solid ramuTorus(double major_diameter, double tube_diameter, int segments);
kernel::Solid ramuTriangle3D(double width, double height, double depth, int segments);

}  // namespace pipeline
