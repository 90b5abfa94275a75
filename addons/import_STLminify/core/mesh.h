// The halfedge mesh the analyser works on, and the small topology helpers its steps share.
#pragma once

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cstddef>
#include <vector>

namespace meshfix {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Vector = Kernel::Vector_3;
using Mesh = CGAL::Surface_mesh<Point>;
using Vertex = Mesh::Vertex_index;
using Face = Mesh::Face_index;
using Halfedge = Mesh::Halfedge_index;
using Polygon = std::vector<std::size_t>;

// Points and corner lists: what the readers produce and what rebuilding steps feed back in.
struct Soup {
  std::vector<Point> points;
  std::vector<Polygon> polygons;
};

// Adds every point as a vertex, then every polygon as a face where the mesh accepts it.
// Returns the number of polygons the mesh refused (they would need an edge with three faces or a vertex
// already surrounded by faces).
int buildMesh(Mesh& mesh, const std::vector<Point>& points, const std::vector<Polygon>& polygons);

// The mesh's vertices in order and each face's corner numbers; the mesh must hold no removed elements.
Soup soupOf(const Mesh& mesh);

// A face's corners in order.
std::vector<Vertex> cornersOf(const Mesh& mesh, Face f);

double faceArea(const Mesh& mesh, Face f);
// Signed volume of the face's fan triangles against the origin.
double signedVolume(const Mesh& mesh, Face f);
bool hasBoundaryEdge(const Mesh& mesh, Face f);

// More than one gap without a face around the vertex: two or more fans meet only there.
bool isNonManifoldVertex(const Mesh& mesh, Vertex v);

// Faces grouped through shared edges, in order of their first face.
struct Component {
  std::vector<Face> faces;
  double signedVolume = 0;
  bool open = false;
};
std::vector<Component> components(const Mesh& mesh);

// Closed chains of halfedges without a face: each start and length. A walk longer than the mesh's halfedge
// count (a broken chain) is given up and not listed.
struct BoundaryLoop {
  Halfedge start;
  int length = 0;
};
std::vector<BoundaryLoop> boundaryLoops(const Mesh& mesh);

// Polygons whose sorted corner list an earlier polygon already had, whatever their orientation.
std::vector<bool> repeatedCornerSets(const std::vector<Polygon>& polygons);

// Faces whose sorted corner list an earlier face already had.
std::vector<bool> duplicateFaces(const Mesh& mesh);

int countBoundaryEdges(const Mesh& mesh);

}  // namespace meshfix
