// File writers of the analyser; each throws with the failure's text.
#pragma once

#include "mesh.h"

#include <string>

namespace meshfix {

// Binary STL with face normals; refuses faces other than triangles.
void writeStl(const Mesh& mesh, const std::string& path);
// Binary little-endian PLY: float x, y, z per vertex, an int list per face behind an 8-bit count.
void writePly(const Mesh& mesh, const std::string& path);
void writeObj(const Mesh& mesh, const std::string& path);
void writeOff(const Mesh& mesh, const std::string& path);

}  // namespace meshfix
