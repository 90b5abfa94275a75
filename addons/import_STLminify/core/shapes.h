// Built-in test shapes, as points and polygons.
#pragma once

#include "mesh.h"

namespace meshfix {

// Unit sphere: an icosahedron subdivided level times.
Soup icosphere(int level);
// Quads around a ring of the given radius; thickness is the tube's radius.
Soup torus(int radialSegments, int tubularSegments, double radius, double thickness);
Soup tetrahedron();
// Two fans of two triangles that meet only at the first vertex.
Soup bowtie();

}  // namespace meshfix
