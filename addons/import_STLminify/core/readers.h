// File readers of the analyser: each gives the file's points and polygons, or throws with the failure's text.
#pragma once

#include "mesh.h"

#include <string>

namespace meshfix {

// Binary or ASCII STL; equal points (to the smallest normal float) share one vertex.
Soup readStl(const std::string& path);
// ASCII or binary PLY; sets colors when the vertices carry colour properties (which are not read). Polygons
// become fans of triangles; faces naming a vertex outside the vertex list are left out.
Soup readPly(const std::string& path, bool& colors);
Soup readObj(const std::string& path);
Soup readOff(const std::string& path);

// Drops polygons with a repeated corner, refuses a polygon over the corners of an earlier one, orients the
// rest consistently where they share an edge, then builds the mesh; returns the polygons refused.
int buildOriented(Mesh& mesh, Soup soup);

}  // namespace meshfix
